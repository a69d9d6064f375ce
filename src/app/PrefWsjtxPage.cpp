#include "PrefWsjtxPage.h"

#include "SettingsBinding.h"
#include "SteppedEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace qm {

PrefWsjtxPage::PrefWsjtxPage(SettingsBinding& binding, const QString& wsjtxPath, QWidget* parent)
    : QWidget(parent)
{
    auto* form = new QFormLayout(this);

    form->addRow(QStringLiteral("Interface:"),
        binding.boundPopUp(
            QStringLiteral("WSJTX interface"), { QStringLiteral("WSJT-X files"), QStringLiteral("UDP messages") }));

    m_folderButton = new QComboBox;
    m_folderButton->setObjectName(QStringLiteral("folderButton"));
    m_folderButton->addItem(wsjtxPath);
    m_folderButton->addItem(QStringLiteral("Choose…"));
    // Each item is an action: one runs when the operator has settled on it (a step with the keys waits).
    SteppedEdit::attach(m_folderButton, &QComboBox::activated, [this] {
        if (m_folderButton->currentIndex() == FolderChoose)
            Q_EMIT selectAFolder();
    });
    form->addRow(QStringLiteral("WSJT-X directory:"), m_folderButton);

    form->addRow(QStringLiteral("UDP address:"), binding.boundLineEdit(QStringLiteral("WSJTX address")));

    auto* port = new QSpinBox;
    port->setObjectName(QStringLiteral("WSJTX port"));
    port->setRange(0, 65535);
    binding.bind(port, port->objectName());
    form->addRow(QStringLiteral("UDP port:"), port);

    form->addRow(QStringLiteral("CAT port:"), binding.boundLineEdit(QStringLiteral("Listen Port")));
    form->addRow(QStringLiteral("My call:"), binding.boundLineEdit(QStringLiteral("Call")));
    form->addRow(QStringLiteral("My grid:"), binding.boundLineEdit(QStringLiteral("Grid")));

    auto* level = new QComboBox;
    level->setObjectName(QStringLiteral("Log level"));
    level->addItems({ QStringLiteral("Info"), QStringLiteral("Verbose"), QStringLiteral("Debug") });
    // Taken at the next launch: a step restarts nothing, so each one is written.
    binding.bindItemText(level, level->objectName(), SteppedEdit::Steps::WrittenAtOnce);
    form->addRow(QStringLiteral("Log level:"), level);
}

} // namespace qm
