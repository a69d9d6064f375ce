#include "PrefController.h"

#include "DesktopOpener.h"
#include "FileChooser.h"
#include "SettingsBinding.h"
#include "SteppedEdit.h"
#include "logger/LogDatabaseDiscovery.h"
#include "logger/Logger.h"
#include "platform/Keychain.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/Workspace.h"
#include "base/SharedLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

namespace qm {

namespace {

const QString wsjtxDirectoryKey = QStringLiteral("WSJTX directory");
const QString logFileKey = QStringLiteral("Log File");
const QString loggerKey = QStringLiteral("Logger");
const QString dataModesKey = QStringLiteral("Data modes");

// Items of the two path pop-ups after the first, which shows the path itself.
enum FolderItem { FolderPath, FolderChoose };
enum DbFileItem { DbFilePath, DbFileChoose, DbFileDefault };

const QStringList& columnKeys()
{
    static const QStringList keys { QStringLiteral("Time"), QStringLiteral("Call"), QStringLiteral("Name"),
        QStringLiteral("dB"), QStringLiteral("Band"), QStringLiteral("Mode"), QStringLiteral("Entity"),
        QStringLiteral("CQ"), QStringLiteral("ITU"), QStringLiteral("State"), QStringLiteral("IOTA"),
        QStringLiteral("Grid"), QStringLiteral("LoTW"), QStringLiteral("eQSL"), QStringLiteral("Distance"),
        QStringLiteral("Bearing") };
    return keys;
}

} // namespace

PrefController::PrefController(
    const Platform& platform, std::function<void()> showColumns, Seams seams, QObject* parent)
    : QObject(parent)
    , m_settings(*platform.settings)
    , m_keychain(platform.keychain)
    , m_showColumns(std::move(showColumns))
    , m_chooser(seams.chooser)
    , m_desktop(seams.desktop)
{
    if (!m_chooser) {
        m_ownChooser = std::make_unique<FileDialogChooser>();
        m_chooser = m_ownChooser.get();
    }
    if (!m_desktop) {
        m_ownDesktop = std::make_unique<SystemDesktopOpener>();
        m_desktop = m_ownDesktop.get();
    }
}

PrefController::~PrefController()
{
    // Controls torn down with the window write nothing: a step still held back is dropped, and the
    // binding goes first.
    if (m_window)
        for (SteppedEdit* edit : m_window->findChildren<SteppedEdit*>())
            edit->cancel();
    delete m_binding;
    m_binding = nullptr;
    m_window.reset();
}

QWidget* PrefController::window() const
{
    return m_window.get();
}

void PrefController::showWindow()
{
    if (!m_window) {
        windowWillLoad();
        loadWindow();
        windowDidLoad();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// ---- fields: every setter also shows the new value in its control ----

void PrefController::setWsjtxPath(const QString& path)
{
    m_wsjtxPath = path;
    if (m_folderButton)
        m_folderButton->setItemText(FolderPath, path);
}

void PrefController::setInstalledLoggers(const QStringList& loggers)
{
    m_installedLoggers = loggers;
    if (m_loggerButton) {
        const QSignalBlocker blocker(m_loggerButton);
        m_loggerButton->clear();
        m_loggerButton->addItems(loggers);
    }
}

void PrefController::setDbFile(const std::optional<QString>& path)
{
    m_dbFile = path;
    if (m_dbFileButton)
        m_dbFileButton->setItemText(DbFilePath, path.value_or(QString()));
}

void PrefController::setCbPassword(const std::optional<QString>& password)
{
    m_cbPassword = password;
    if (m_passwordField && m_passwordField->text() != password.value_or(QString()))
        m_passwordField->setText(password.value_or(QString()));
}

void PrefController::setCbUsername(const std::optional<QString>& name)
{
    m_cbUsername = name;
    if (m_usernameField && m_usernameField->text() != name.value_or(QString()))
        m_usernameField->setText(name.value_or(QString()));
}

// ---- loading ----

void PrefController::windowWillLoad()
{
    setWsjtxPath(m_settings.url(wsjtxDirectoryKey).value_or(QString()));

    m_modes = m_settings.stringArray(dataModesKey).value_or(QStringList());

    static const QStringList programs { QStringLiteral("Aether"), QStringLiteral("MacLoggerDX"),
        QStringLiteral("RUMlog"), QStringLiteral("RUMlogNG") };
    QStringList loggers = installedLoggers();
    loggers.append(programs);
    for (const QString& name : programs) {
        const std::optional<QString> path = Workspace::applicationPath(name);
        if (!path)
            loggers.removeAll(name);
        else
            QM_DEBUG(name + QStringLiteral(" found at ") + *path);
    }
    setInstalledLoggers(loggers);

    setDbFile(m_settings.string(logFileKey));
    if (!dbFile())
        setDbFile(QString());

    loadAccount();
}

void PrefController::loadAccount()
{
    if (!m_keychain)
        return;
    m_accountLoading = true;
    QPointer<PrefController> self(this);
    m_keychainQueue.async([self, keychain = m_keychain] {
        const QStringList accounts = keychain->accounts();
        std::optional<QString> name;
        std::optional<QString> password;
        if (!accounts.isEmpty()) {
            name = accounts.constLast();
            password = keychain->password(*name);
        }
        Dispatch::main([self, name, password] {
            if (self)
                self->accountLoaded(name, password);
        });
    });
}

void PrefController::accountLoaded(const std::optional<QString>& name, const std::optional<QString>& password)
{
    // What the operator typed meanwhile wins over the stored account.
    if (!m_accountEdited) {
        setCbUsername(name);
        if (cbUsername())
            setCbPassword(password);
    }
    m_accountLoading = false;
    Q_EMIT keychainDone();
    if (std::exchange(m_storeAfterLoad, false))
        setCBPassword();
}

void PrefController::windowDidLoad()
{
    m_folderButton->setCurrentIndex(FolderPath);
    m_dbFileButton->setCurrentIndex(DbFilePath);
    const QString logger = m_settings.string(loggerKey).value_or(QString());
    m_loggerButton->setCurrentIndex(static_cast<int>(installedLoggers().indexOf(logger)));
}

void PrefController::loadWindow()
{
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("PrefController"));
    m_window->setWindowTitle(QStringLiteral("Preferences"));
    m_binding = new SettingsBinding(m_settings, this);

    auto* tabs = new QTabWidget(m_window.get());
    tabs->addTab(buildGeneralPage(), QStringLiteral("WSJT-X"));
    tabs->addTab(buildLoggerPage(), QStringLiteral("Logger"));
    tabs->addTab(buildNotificationsPage(), QStringLiteral("Notifications"));
    tabs->addTab(buildColumnsPage(), QStringLiteral("Columns"));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->addWidget(tabs);
}

QWidget* PrefController::bindCheckBox(const QString& key, const QString& title)
{
    auto* box = new QCheckBox(title);
    box->setObjectName(key);
    m_binding->bind(box, key);
    return box;
}

QWidget* PrefController::boundControl(const QString& key) const
{
    return m_window ? m_window->findChild<QWidget*>(key) : nullptr;
}

QWidget* PrefController::buildGeneralPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);

    auto* interface = new QComboBox;
    interface->setObjectName(QStringLiteral("WSJTX interface"));
    interface->addItem(QStringLiteral("WSJT-X files"), QVariant(qlonglong(0)));
    interface->addItem(QStringLiteral("UDP messages"), QVariant(qlonglong(1)));
    m_binding->bindItemData(interface, interface->objectName());
    form->addRow(QStringLiteral("Interface:"), interface);

    m_folderButton = new QComboBox;
    m_folderButton->setObjectName(QStringLiteral("folderButton"));
    m_folderButton->addItem(wsjtxPath());
    m_folderButton->addItem(QStringLiteral("Choose…"));
    // Each item is an action: one runs when the operator has settled on it (a step with the keys waits).
    SteppedEdit::attach(m_folderButton, &QComboBox::activated, [this] {
        if (m_folderButton->currentIndex() == FolderChoose)
            selectAFolder();
    });
    form->addRow(QStringLiteral("WSJT-X directory:"), m_folderButton);

    auto* address = new QLineEdit;
    address->setObjectName(QStringLiteral("WSJTX address"));
    m_binding->bind(address, address->objectName());
    form->addRow(QStringLiteral("UDP address:"), address);

    auto* port = new QSpinBox;
    port->setObjectName(QStringLiteral("WSJTX port"));
    port->setRange(0, 65535);
    m_binding->bind(port, port->objectName());
    form->addRow(QStringLiteral("UDP port:"), port);

    auto* listen = new QLineEdit;
    listen->setObjectName(QStringLiteral("Listen Port"));
    m_binding->bind(listen, listen->objectName());
    form->addRow(QStringLiteral("CAT port:"), listen);

    auto* call = new QLineEdit;
    call->setObjectName(QStringLiteral("Call"));
    m_binding->bind(call, call->objectName());
    form->addRow(QStringLiteral("My call:"), call);

    auto* grid = new QLineEdit;
    grid->setObjectName(QStringLiteral("Grid"));
    m_binding->bind(grid, grid->objectName());
    form->addRow(QStringLiteral("My grid:"), grid);

    auto* level = new QComboBox;
    level->setObjectName(QStringLiteral("Log level"));
    level->addItems({ QStringLiteral("Info"), QStringLiteral("Verbose"), QStringLiteral("Debug") });
    m_binding->bindItemText(level, level->objectName());
    form->addRow(QStringLiteral("Log level:"), level);
    return page;
}

QWidget* PrefController::buildLoggerPage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    column->addLayout(form);

    m_loggerButton = new QComboBox;
    m_loggerButton->setObjectName(QStringLiteral("loggerButton"));
    m_loggerButton->addItems(installedLoggers());
    // Every choice restarts the interface (and, for "None", alerts): the keys and the wheel choose once.
    SteppedEdit::attach(m_loggerButton, &QComboBox::activated, [this] { setLogger(); });
    form->addRow(QStringLiteral("Logger:"), m_loggerButton);

    m_dbFileButton = new QComboBox;
    m_dbFileButton->setObjectName(QStringLiteral("dbFileButton"));
    m_dbFileButton->addItem(dbFile().value_or(QString()));
    m_dbFileButton->addItem(QStringLiteral("Choose…"));
    m_dbFileButton->addItem(QStringLiteral("Default"));
    SteppedEdit::attach(m_dbFileButton, &QComboBox::activated, [this] {
        if (m_dbFileButton->currentIndex() == DbFileChoose)
            selectLogFile();
        else if (m_dbFileButton->currentIndex() == DbFileDefault)
            setDefaultLogFile();
    });
    form->addRow(QStringLiteral("Log database:"), m_dbFileButton);
    form->addRow(QString(), bindCheckBox(QStringLiteral("Log QSOs"), QStringLiteral("Log QSOs")));

    auto* confirmations = new QHBoxLayout;
    confirmations->addWidget(bindCheckBox(QStringLiteral("Check Paper"), QStringLiteral("Paper")));
    confirmations->addWidget(bindCheckBox(QStringLiteral("Check LoTW"), QStringLiteral("LoTW")));
    confirmations->addWidget(bindCheckBox(QStringLiteral("Check eQSL"), QStringLiteral("eQSL")));
    form->addRow(QStringLiteral("Confirmed by:"), confirmations);

    auto* modesBox = new QGroupBox(QStringLiteral("Data modes"));
    auto* modesLayout = new QVBoxLayout(modesBox);
    m_myTableView = new QListWidget;
    m_myTableView->setObjectName(QStringLiteral("myTableView"));
    m_myTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_myTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    connect(m_myTableView, &QListWidget::itemChanged, this,
        [this](QListWidgetItem* item) { setObjectValue(m_myTableView->row(item), item->text()); });
    modesLayout->addWidget(m_myTableView);
    auto* rowButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("+"));
    auto* remove = new QPushButton(QStringLiteral("−"));
    add->setObjectName(QStringLiteral("addRow"));
    remove->setObjectName(QStringLiteral("removeRow"));
    connect(add, &QPushButton::clicked, this, [this] { addRow(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeRow(); });
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch();
    modesLayout->addLayout(rowButtons);
    column->addWidget(modesBox);
    reloadModes();

    auto* bookBox = new QGroupBox(QStringLiteral("Call book"));
    auto* bookForm = new QFormLayout(bookBox);
    auto* service = new QComboBox;
    service->setObjectName(QStringLiteral("Call Book"));
    service->addItem(QStringLiteral("None"), QVariant(qlonglong(0)));
    service->addItem(QStringLiteral("QRZ"), QVariant(qlonglong(1)));
    service->addItem(QStringLiteral("HamQTH"), QVariant(qlonglong(2)));
    m_binding->bindItemData(service, service->objectName());
    bookForm->addRow(QStringLiteral("Service:"), service);
    m_usernameField = new QLineEdit(cbUsername().value_or(QString()));
    m_usernameField->setObjectName(QStringLiteral("cbUsername"));
    connect(m_usernameField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_accountEdited = true;
        setCbUsername(text);
    });
    bookForm->addRow(QStringLiteral("User name:"), m_usernameField);
    m_passwordField = new QLineEdit(cbPassword().value_or(QString()));
    m_passwordField->setObjectName(QStringLiteral("cbPassword"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    connect(m_passwordField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_accountEdited = true;
        setCbPassword(text);
    });
    bookForm->addRow(QStringLiteral("Password:"), m_passwordField);
    auto* store = new QPushButton(QStringLiteral("Store"));
    store->setObjectName(QStringLiteral("setCBPassword"));
    connect(store, &QPushButton::clicked, this, [this] { setCBPassword(); });
    bookForm->addRow(QString(), store);
    column->addWidget(bookBox);
    return page;
}

QWidget* PrefController::buildNotificationsPage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(bindCheckBox(QStringLiteral("Notification for own call"), QStringLiteral("When I am called")));
    column->addWidget(bindCheckBox(QStringLiteral("Notifications not Confirmed"), QStringLiteral("Not confirmed")));
    column->addWidget(bindCheckBox(QStringLiteral("Notifications Any Band"), QStringLiteral("Any band")));
    column->addWidget(bindCheckBox(QStringLiteral("Notifications Any Mode"), QStringLiteral("Any mode")));
    auto* items = new QGroupBox(QStringLiteral("New"));
    auto* grid = new QGridLayout(items);
    const QStringList names { QStringLiteral("Call"), QStringLiteral("Entity"), QStringLiteral("CQ"),
        QStringLiteral("ITU"), QStringLiteral("State"), QStringLiteral("IOTA"), QStringLiteral("Grid") };
    for (int i = 0; i < names.size(); ++i)
        grid->addWidget(bindCheckBox(QStringLiteral("Notifications for ") + names.at(i), names.at(i)), i / 4, i % 4);
    column->addWidget(items);
    auto* open = new QPushButton(QStringLiteral("Notification settings…"));
    open->setObjectName(QStringLiteral("openNotificationPreferences"));
    connect(open, &QPushButton::clicked, this, [this] { openNotificationPreferences(); });
    column->addWidget(open);
    column->addStretch();
    return page;
}

QWidget* PrefController::buildColumnsPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const QStringList& names = columnKeys();
    for (int i = 0; i < names.size(); ++i) {
        auto* box = qobject_cast<QCheckBox*>(bindCheckBox(QStringLiteral("Show ") + names.at(i), names.at(i)));
        // Connected after the binding, so the table is shown from the value just written.
        connect(box, &QCheckBox::toggled, this, [this] { showColumns(); });
        grid->addWidget(box, i / 4, i % 4);
    }
    return page;
}

// ---- log database ----

void PrefController::setDbFile()
{
    const LoggingProgram program = loggingProgramFromName(m_settings.string(loggerKey).value_or(QString()));
    if (program == LoggingProgram::None) {
        setDbFile(std::nullopt);
    } else {
        const LogDatabaseDiscovery::Result found = LogDatabaseDiscovery::find(program);
        switch (found.outcome) {
        case LogDatabaseDiscovery::Outcome::Found:
            setDbFile(found.path);
            break;
        case LogDatabaseDiscovery::Outcome::NoPath:
            setDbFile(std::nullopt);
            break;
        case LogDatabaseDiscovery::Outcome::NothingFound:
            break; // the window keeps what it shows
        }
    }
    if (const std::optional<QString> path = dbFile())
        m_settings.set(logFileKey, *path);
    else
        m_settings.remove(logFileKey);
    if (!dbFile())
        setDbFile(QString());
}

// ---- actions ----

void PrefController::selectAFolder()
{
    FileChooserOptions options;
    options.allowsMultipleSelection = false;
    options.canChooseDirectories = true;
    options.canCreateDirectories = false;
    options.canChooseFiles = false;
    options.showsHiddenFiles = true;
    options.message = QStringLiteral("Select WSJTX directory");
    options.prompt = QStringLiteral("Select");
    QPointer<PrefController> self(this);
    m_chooser->beginSheet(m_window.get(), options, [self](int resultCode, const std::optional<QString>& path) {
        if (self)
            self->folderPanelCompletion(resultCode, path);
    });
}

void PrefController::folderPanelCompletion(int resultCode, const std::optional<QString>& path)
{
    // An OK without a path is taken as a cancel: there is nothing to store.
    if (resultCode == FileChooser::okResponse && path && !path->isEmpty()) {
        m_settings.set(wsjtxDirectoryKey, *path);
        setWsjtxPath(*path);
    }
    if (m_folderButton)
        m_folderButton->setCurrentIndex(FolderPath);
}

void PrefController::selectLogFile()
{
    FileChooserOptions options;
    options.allowsMultipleSelection = false;
    options.canChooseDirectories = false;
    options.canCreateDirectories = false;
    options.canChooseFiles = true;
    options.showsHiddenFiles = false;
    options.message = QStringLiteral("Select log file");
    options.prompt = QStringLiteral("Select");
    QPointer<PrefController> self(this);
    m_chooser->beginSheet(m_window.get(), options, [self](int resultCode, const std::optional<QString>& path) {
        if (self)
            self->logFilePanelCompletion(resultCode, path);
    });
}

void PrefController::logFilePanelCompletion(int resultCode, const std::optional<QString>& path)
{
    if (resultCode == FileChooser::okResponse && path && !path->isEmpty()) {
        setDbFile(*path);
        m_settings.set(logFileKey, *dbFile());
    }
    if (m_dbFileButton)
        m_dbFileButton->setCurrentIndex(DbFilePath);
}

void PrefController::setDefaultLogFile()
{
    m_settings.remove(logFileKey);
    setDbFile();
    if (m_dbFileButton)
        m_dbFileButton->setCurrentIndex(DbFilePath);
}

void PrefController::setLogger()
{
    m_settings.set(loggerKey, m_loggerButton ? m_loggerButton->currentText() : QString());
    setDbFile();
}

void PrefController::reloadModes()
{
    if (!m_myTableView)
        return;
    const QSignalBlocker blocker(m_myTableView);
    m_myTableView->clear();
    for (int row = 0; row < numberOfRows(); ++row) {
        auto* item = new QListWidgetItem(objectValue(row), m_myTableView);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void PrefController::writeModes()
{
    m_settings.set(dataModesKey, m_modes);
}

void PrefController::setObjectValue(int row, const QString& value)
{
    if (row < 0 || row >= m_modes.size())
        return;
    m_modes[row] = value;
    const QByteArray line = (QStringLiteral("[") + m_modes.join(QStringLiteral(", ")) + QStringLiteral("]\n")).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
    writeModes();
}

void PrefController::addRow()
{
    m_modes.append(QString());
    reloadModes();
    if (m_myTableView) {
        QListWidgetItem* last = m_myTableView->item(m_myTableView->count() - 1);
        m_myTableView->setCurrentItem(last);
        m_myTableView->editItem(last);
    }
}

void PrefController::removeRow()
{
    if (!m_myTableView)
        return;
    const QList<QListWidgetItem*> selected = m_myTableView->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = m_myTableView->row(selected.constLast());
    if (row < 0 || row >= m_modes.size())
        return;
    m_modes.removeAt(row);
    reloadModes();
    writeModes();
}

void PrefController::setCBPassword()
{
    if (!m_keychain)
        return;
    // Until the load is answered the fields show nothing of the stored account: storing them now would
    // remove it. The press waits for the answer and then stores what the window shows.
    if (m_accountLoading) {
        m_storeAfterLoad = true;
        return;
    }
    QPointer<PrefController> self(this);
    m_keychainQueue.async([self, keychain = m_keychain, name = cbUsername(), password = cbPassword()] {
        for (const QString& account : keychain->accounts())
            keychain->remove(account);
        if (name && password)
            keychain->store(*name, *password);
        Dispatch::main([self] {
            if (self)
                Q_EMIT self->keychainDone();
        });
    });
}

void PrefController::openNotificationPreferences()
{
    m_desktop->openNotificationSettings();
}

void PrefController::showColumns()
{
    if (m_showColumns)
        m_showColumns();
}

} // namespace qm
