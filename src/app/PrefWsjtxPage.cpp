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

    auto* interface = new QComboBox;
    interface->setObjectName(QStringLiteral("WSJTX interface"));
    interface->addItem(QStringLiteral("WSJT-X files"), QVariant(qlonglong(0)));
    interface->addItem(QStringLiteral("UDP messages"), QVariant(qlonglong(1)));
    binding.bindItemData(interface, interface->objectName());
    form->addRow(QStringLiteral("Interface:"), interface);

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

    auto* address = new QLineEdit;
    address->setObjectName(QStringLiteral("WSJTX address"));
    binding.bind(address, address->objectName());
    form->addRow(QStringLiteral("UDP address:"), address);

    auto* port = new QSpinBox;
    port->setObjectName(QStringLiteral("WSJTX port"));
    port->setRange(0, 65535);
    binding.bind(port, port->objectName());
    form->addRow(QStringLiteral("UDP port:"), port);

    auto* listen = new QLineEdit;
    listen->setObjectName(QStringLiteral("Listen Port"));
    binding.bind(listen, listen->objectName());
    form->addRow(QStringLiteral("CAT port:"), listen);

    auto* call = new QLineEdit;
    call->setObjectName(QStringLiteral("Call"));
    binding.bind(call, call->objectName());
    form->addRow(QStringLiteral("My call:"), call);

    auto* grid = new QLineEdit;
    grid->setObjectName(QStringLiteral("Grid"));
    binding.bind(grid, grid->objectName());
    form->addRow(QStringLiteral("My grid:"), grid);

    auto* level = new QComboBox;
    level->setObjectName(QStringLiteral("Log level"));
    level->addItems({ QStringLiteral("Info"), QStringLiteral("Verbose"), QStringLiteral("Debug") });
    binding.bindItemText(level, level->objectName());
    form->addRow(QStringLiteral("Log level:"), level);
}

} // namespace qm
