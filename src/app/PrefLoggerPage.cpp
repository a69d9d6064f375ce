/*
 * Lays out the logger settings in one column, with two ways for a change to travel. The check
 * boxes and the call-book service are tied to settings keys through the binding, while the logger
 * and database pop-ups, the account fields and the Store button raise signals for the owner to act
 * on. The data-mode box comes ready made from PrefDataModes, which handles its own edits.
 */
#include "PrefLoggerPage.h"

#include "PrefDataModes.h"
#include "SettingsBinding.h"
#include "SteppedEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

PrefLoggerPage::PrefLoggerPage(SettingsBinding& binding, PrefDataModes& dataModes, const QStringList& loggers,
    const QString& dbFile, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);

    // QComboBox emits activated for a choice by the operator, even of the item already shown, but
    // not when code sets the index, so a logger can be selected here without setting off
    // setLogger.
    m_loggerButton = new QComboBox;
    m_loggerButton->setObjectName(QStringLiteral("loggerButton"));
    m_loggerButton->addItems(loggers);
    // Every choice restarts the interface (and, for "None", alerts): the keys and the wheel choose once.
    SteppedEdit::attach(m_loggerButton, &QComboBox::activated, [this] { Q_EMIT setLogger(); });
    form->addRow(QStringLiteral("Logger:"), m_loggerButton);

    // The items go in the order of DbFileItem, because the handler tells them apart by index: 1
    // emits selectLogFile, 2 emits setDefaultLogFile, and 0, the path itself, emits nothing.
    m_dbFileButton = new QComboBox;
    m_dbFileButton->setObjectName(QStringLiteral("dbFileButton"));
    m_dbFileButton->addItem(dbFile);
    m_dbFileButton->addItem(QStringLiteral("Choose…"));
    m_dbFileButton->addItem(QStringLiteral("Default"));
    SteppedEdit::attach(m_dbFileButton, &QComboBox::activated, [this] {
        if (m_dbFileButton->currentIndex() == DbFileChoose)
            Q_EMIT selectLogFile();
        else if (m_dbFileButton->currentIndex() == DbFileDefault)
            Q_EMIT setDefaultLogFile();
    });
    form->addRow(QStringLiteral("Log database:"), m_dbFileButton);
    form->addRow(QString(), binding.boundCheckBox(QStringLiteral("Log QSOs"), QStringLiteral("Log QSOs")));

    auto* confirmations = new QHBoxLayout;
    confirmations->addWidget(binding.boundCheckBox(QStringLiteral("Check Paper"), QStringLiteral("Paper")));
    confirmations->addWidget(binding.boundCheckBox(QStringLiteral("Check LoTW"), QStringLiteral("LoTW")));
    confirmations->addWidget(binding.boundCheckBox(QStringLiteral("Check eQSL"), QStringLiteral("eQSL")));
    form->addRow(QStringLiteral("Confirmed by:"), confirmations);

    // The box arrives without a parent; adding it to the layout makes it a child of this page,
    // which then deletes it.
    column->addWidget(dataModes.makeBox());
    column->addWidget(buildCallBook(binding));
}

QWidget* PrefLoggerPage::buildCallBook(SettingsBinding& binding)
{
    auto* box = new QGroupBox(QStringLiteral("Call book"));
    auto* form = new QFormLayout(box);
    // Read at each look-up: a step restarts nothing, so each one is written.
    form->addRow(QStringLiteral("Service:"),
        binding.boundPopUp(QStringLiteral("Call Book"),
            { QStringLiteral("None"), QStringLiteral("QRZ"), QStringLiteral("HamQTH") },
            SteppedEdit::Steps::WrittenAtOnce));

    // The account lives in the keychain, not in the settings: the controller loads and stores it.
    m_usernameField = new QLineEdit;
    m_usernameField->setObjectName(QStringLiteral("cbUsername"));
    // textEdited fires for typing but not for setText, so an account filled in by code isn't
    // reported as the operator's edit.
    connect(m_usernameField, &QLineEdit::textEdited, this, &PrefLoggerPage::cbUsernameEdited);
    form->addRow(QStringLiteral("User name:"), m_usernameField);
    m_passwordField = new QLineEdit;
    m_passwordField->setObjectName(QStringLiteral("cbPassword"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    connect(m_passwordField, &QLineEdit::textEdited, this, &PrefLoggerPage::cbPasswordEdited);
    form->addRow(QStringLiteral("Password:"), m_passwordField);
    auto* store = new QPushButton(QStringLiteral("Store"));
    store->setObjectName(QStringLiteral("setCBPassword"));
    connect(store, &QPushButton::clicked, this, &PrefLoggerPage::setCBPassword);
    form->addRow(QString(), store);
    return box;
}

} // namespace qm
