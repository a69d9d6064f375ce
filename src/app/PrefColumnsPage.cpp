#include "PrefColumnsPage.h"

#include "CqColumns.h"
#include "SettingsBinding.h"

#include <QCheckBox>
#include <QGridLayout>

namespace qm {

PrefColumnsPage::PrefColumnsPage(SettingsBinding& binding, QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    const QStringList& names = cqColumnIdentifiers();
    for (int i = 0; i < names.size(); ++i) {
        QCheckBox* box = binding.boundCheckBox(QStringLiteral("Show ") + names.at(i), names.at(i));
        // Connected after the binding, so the table is shown from the value just written.
        connect(box, &QCheckBox::toggled, this, &PrefColumnsPage::showColumns);
        grid->addWidget(box, i / 4, i % 4);
    }
}

} // namespace qm
