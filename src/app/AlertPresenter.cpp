/*
 * Builds a modal message box from the caller's titles and maps the clicked button back to its
 * position among them.
 */
#include "AlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>

namespace qm {

int MessageBoxAlertPresenter::runInformational(
    const QString& message, const QString& informative, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Information, message, message);
    box.setInformativeText(informative);
    QList<QAbstractButton*> added;
    for (const QString& title : buttons)
        added.append(box.addButton(title, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (added.size() > 1)
        box.setEscapeButton(added.at(1)); // the second choice is the one that changes nothing
    box.exec();
    // The box's own default button isn't in 'added', so indexOf would give -1.
    if (added.isEmpty())
        return 0;
    // Escape counts as a click on the escape button: 1 with two titles.
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

} // namespace qm
