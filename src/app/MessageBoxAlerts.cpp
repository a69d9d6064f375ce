/*
 * Builds and runs the box inside mainAndWait(), so the lambda can hold both texts by reference
 * until the operator closes the box.
 */
#include "MessageBoxAlerts.h"

#include "platform/Dispatch.h"

#include <QMessageBox>

namespace qm {

void MessageBoxAlerts::showCritical(const QString& message, const QString& informative)
{
    Dispatch::mainAndWait([&] {
        QMessageBox box;
        box.setIcon(QMessageBox::Critical);
        box.setText(message);
        box.setInformativeText(informative);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    });
}

} // namespace qm
