#include "PrefWsjtxPage.h"

#include "SettingsBinding.h"
#include "SteppedEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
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
    form->addRow(QStringLiteral("UDP port:"), port);
    // A port stored outside the range (by hand, or by another program) is shown as it stands, and why the
    // interface doesn't listen on it, rather than as the end of the range.
    auto* unusablePort = new QLabel;
    unusablePort->setObjectName(QStringLiteral("unusablePort"));
    unusablePort->setWordWrap(true);
    form->addRow(QString(), unusablePort);
    binding.bind(port, port->objectName(), [form, unusablePort](std::optional<qint64> stored) {
        if (stored)
            unusablePort->setText(QStringLiteral("Port %1 is outside 0 to 65535: Quellmark can't listen for WSJT-X "
                                                 "on it. Choose a port from 0 to 65535.")
                                      .arg(*stored));
        form->setRowVisible(unusablePort, stored.has_value());
    });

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
