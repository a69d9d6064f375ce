/*
 * Runs the preferences window: reads stored values into fields, builds the pages from them at the
 * first showing and writes back what the operator chooses. showWindow() calls windowWillLoad(),
 * loadWindow() and windowDidLoad() in that order, since the pages take their first values from the
 * fields and the pop-ups must exist before an entry is selected. The setters keep field and
 * control in step and pass over a control that doesn't exist yet. Keychain calls run on a queue,
 * and their results come back to the main thread before a field changes.
 */
#include "PrefController.h"

#include "AlertPresenter.h"
#include "DesktopOpener.h"
#include "FileChooser.h"
#include "PrefColumnsPage.h"
#include "PrefLoggerPage.h"
#include "PrefNotificationsPage.h"
#include "PrefWsjtxPage.h"
#include "SettingsBinding.h"
#include "SteppedEdit.h"
#include "base/SharedLog.h"
#include "logger/LogDatabaseDiscovery.h"
#include "logger/Logger.h"
#include "platform/Keychain.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/Workspace.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace qm {

namespace {

const QString wsjtxDirectoryKey = QStringLiteral("WSJTX directory");
const QString logFileKey = QStringLiteral("Log File");
const QString loggerKey = QStringLiteral("Logger");

} // namespace

PrefController::PrefController(
    const Platform& platform, std::function<void()> showColumns, Seams seams, QObject* parent)
    : QObject(parent)
    , m_settings(*platform.settings)
    , m_keychain(platform.keychain)
    , m_showColumns(std::move(showColumns))
    , m_chooser(seams.chooser)
    , m_desktop(seams.desktop)
    , m_alerts(seams.alerts)
    , m_dataModes(*platform.settings)
{
    // A helper that the caller left null is made and owned here; one passed in is only borrowed,
    // so it must stay alive as long as the controller uses it.
    if (!m_chooser) {
        m_ownChooser = std::make_unique<FileDialogChooser>();
        m_chooser = m_ownChooser.get();
    }
    if (!m_desktop) {
        m_ownDesktop = std::make_unique<SystemDesktopOpener>();
        m_desktop = m_ownDesktop.get();
    }
    if (!m_alerts) {
        m_ownAlerts = std::make_unique<MessageBoxAlertPresenter>();
        m_alerts = m_ownAlerts.get();
    }
}

PrefController::~PrefController()
{
    // The controller lives as long as the program: what the window still holds back is written, and the
    // binding goes before the controls.
    windowWillClose();
    // The binding is a child of this controller. Left to ~QObject it would be deleted after the
    // member m_window, and so after the controls it is bound to.
    delete m_binding;
    m_binding = nullptr;
    m_window.reset();
}

QWidget* PrefController::window() const
{
    return m_window.get();
}

void PrefController::windowWillClose()
{
    if (!m_window)
        return;
    // The path pop-ups come first: their edits are cancelled and the path entry is selected again
    // before the last loop, which reaches those same edits once more, finishes the ones in the
    // whole window.
    const std::pair<QComboBox*, int> pathPopUps[]
        = { { m_folderButton, PrefWsjtxPage::FolderPath }, { m_dbFileButton, PrefLoggerPage::DbFilePath } };
    for (const auto& [popUp, pathItem] : pathPopUps) {
        for (SteppedEdit* edit : popUp->findChildren<SteppedEdit*>())
            edit->cancel();
        popUp->setCurrentIndex(pathItem);
    }
    for (SteppedEdit* edit : m_window->findChildren<SteppedEdit*>())
        edit->finishBeforeClose();
}

bool PrefController::eventFilter(QObject* watched, QEvent* event)
{
    // Qt only hides a closed window unless told to delete it, so the controls are still there to
    // be finished, and the next showWindow() brings the same window back.
    if (watched == m_window.get() && event->type() == QEvent::Close)
        windowWillClose();
    // The close is only observed: returning true would swallow the event and keep the window open.
    return false;
}

void PrefController::showWindow()
{
    // The fields are loaded once, with the window. Later showings don't read the settings or the
    // keychain again, so a change made elsewhere doesn't reach these fields by reopening.
    if (!m_window) {
        windowWillLoad();
        loadWindow();
        windowDidLoad();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QWidget* PrefController::boundControl(const QString& key) const
{
    // Controls are found by object name, which has to equal the settings key; before the first
    // showing the answer is null.
    return m_window ? m_window->findChild<QWidget*>(key) : nullptr;
}

// ---- fields: every setter also shows the new value in its control ----

void PrefController::setWsjtxPath(const QString& path)
{
    m_wsjtxPath = path;
    if (m_folderButton)
        m_folderButton->setItemText(PrefWsjtxPage::FolderPath, path);
}

void PrefController::setInstalledLoggers(const QStringList& loggers)
{
    m_installedLoggers = loggers;
    if (m_loggerButton) {
        // Clearing and refilling a combo box changes its current index. The blocker keeps those
        // changes from reaching listeners as if a logger had been picked.
        const QSignalBlocker blocker(m_loggerButton);
        m_loggerButton->clear();
        m_loggerButton->addItems(loggers);
    }
}

void PrefController::setDbFile(const std::optional<QString>& path)
{
    m_dbFile = path;
    if (m_dbFileButton)
        m_dbFileButton->setItemText(PrefLoggerPage::DbFilePath, path.value_or(QString()));
}

void PrefController::setCbPassword(const std::optional<QString>& password)
{
    m_cbPassword = password;
    // Each edit comes back here through cbPasswordEdited. Setting the same text again would move
    // the cursor to the end while the operator types in the middle; the user name is guarded in
    // the same way.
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

    m_dataModes.load();

    static const QStringList programs { QStringLiteral("Aether"), QStringLiteral("MacLoggerDX"),
        QStringLiteral("RUMlog"), QStringLiteral("RUMlogNG") };
    // All the known programs are appended first, then those without an application path are taken
    // out again. Entries the list held before stay in front. A second run would append the names
    // twice, so this belongs to the one-time load.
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
    // Set before the task is queued, so that a request to store which comes ahead of the answer is
    // put off instead of running on empty fields.
    m_accountLoading = true;
    QPointer<PrefController> self(this);
    m_keychainQueue.async([self, keychain = m_keychain] {
        const QStringList accounts = keychain->accounts();
        std::optional<QString> name;
        std::optional<QString> password;
        if (!accounts.isEmpty()) {
            // Of several accounts only the last one listed is shown. A later setCBPassword()
            // removes them all and stores at most the one in the window.
            name = accounts.constLast();
            password = keychain->password(*name);
        }
        Dispatch::main([self, name, password] {
            // The controller may be gone by the time the answer arrives, so the pointer is tested
            // here, just before its use.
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
    // Cleared before the postponed store below: setCBPassword() would otherwise still see a load
    // under way and put itself off again.
    m_accountLoading = false;
    Q_EMIT keychainDone();
    if (std::exchange(m_storeAfterLoad, false))
        setCBPassword();
}

void PrefController::loadWindow()
{
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("PrefController"));
    m_window->installEventFilter(this);
    m_window->setWindowTitle(QStringLiteral("Preferences"));
    m_binding = new SettingsBinding(m_settings, this);

    auto* wsjtx = new PrefWsjtxPage(*m_binding, wsjtxPath());
    m_folderButton = wsjtx->folderButton();
    connect(wsjtx, &PrefWsjtxPage::selectAFolder, this, &PrefController::selectAFolder);

    auto* logger = new PrefLoggerPage(*m_binding, m_dataModes, installedLoggers(), dbFile().value_or(QString()));
    m_loggerButton = logger->loggerButton();
    m_dbFileButton = logger->dbFileButton();
    m_usernameField = logger->usernameField();
    m_passwordField = logger->passwordField();
    // Both fields are filled before the edit signals are connected to this controller, so this
    // first text can't be taken for typing and set m_accountEdited.
    m_usernameField->setText(cbUsername().value_or(QString()));
    m_passwordField->setText(cbPassword().value_or(QString()));
    connect(logger, &PrefLoggerPage::setLogger, this, &PrefController::setLogger);
    connect(logger, &PrefLoggerPage::selectLogFile, this, &PrefController::selectLogFile);
    connect(logger, &PrefLoggerPage::setDefaultLogFile, this, &PrefController::setDefaultLogFile);
    connect(logger, &PrefLoggerPage::setCBPassword, this, &PrefController::setCBPassword);
    connect(logger, &PrefLoggerPage::cbUsernameEdited, this, [this](const QString& text) {
        // An edit of either field stands for the whole account: accountLoaded() then drops both
        // stored values, so the load can't put a stored password beside a name just typed.
        m_accountEdited = true;
        setCbUsername(text);
    });
    connect(logger, &PrefLoggerPage::cbPasswordEdited, this, [this](const QString& text) {
        m_accountEdited = true;
        setCbPassword(text);
    });

    auto* notifications = new PrefNotificationsPage(*m_binding);
    connect(notifications, &PrefNotificationsPage::openNotificationPreferences, this,
        &PrefController::openNotificationPreferences);

    auto* columns = new PrefColumnsPage(*m_binding);
    connect(columns, &PrefColumnsPage::showColumns, this, &PrefController::showColumns);

    auto* tabs = new QTabWidget(m_window.get());
    tabs->addTab(wsjtx, QStringLiteral("WSJT-X"));
    tabs->addTab(logger, QStringLiteral("Logger"));
    tabs->addTab(notifications, QStringLiteral("Notifications"));
    tabs->addTab(columns, QStringLiteral("Columns"));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->addWidget(tabs);
}

void PrefController::windowDidLoad()
{
    m_folderButton->setCurrentIndex(PrefWsjtxPage::FolderPath);
    m_dbFileButton->setCurrentIndex(PrefLoggerPage::DbFilePath);
    const QString logger = m_settings.string(loggerKey).value_or(QString());
    // A stored logger that isn't in the list gives -1, which leaves the pop-up with nothing
    // selected.
    m_loggerButton->setCurrentIndex(static_cast<int>(installedLoggers().indexOf(logger)));
}

// ---- log database ----

void PrefController::setDbFile()
{
    // The program is read from the settings, not from the pop-up, so a caller that changes the
    // logger has to store it first.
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
    // The setting is removed while the path is still absent, and only then does the field become
    // empty text for the window; the other way round, an empty path would be stored. After
    // NothingFound the path held so far is written back.
    if (const std::optional<QString> path = dbFile())
        m_settings.set(logFileKey, *path);
    else
        m_settings.remove(logFileKey);
    if (!dbFile())
        setDbFile(QString());
}

// ---- actions ----

void PrefController::choosePath(
    const FileChooserOptions& options, std::function<void(const std::optional<QString>&)> done)
{
    // The chooser may answer after the controller is destroyed. The callbacks passed in as "done"
    // capture "this" directly, so they must not run once self is null.
    QPointer<PrefController> self(this);
    m_chooser->beginSheet(
        m_window.get(), options, [self, done = std::move(done)](int resultCode, const std::optional<QString>& path) {
            if (!self)
                return;
            // An OK without a path is taken as a cancel: there is nothing to store.
            const bool chosen = resultCode == FileChooser::okResponse && path && !path->isEmpty();
            // A cancel is reported too, as an absent path, so that the caller can put its pop-up
            // back.
            done(chosen ? path : std::nullopt);
        });
}

void PrefController::selectAFolder()
{
    choosePath({ .canChooseDirectories = true,
                   .canChooseFiles = false,
                   .showsHiddenFiles = true,
                   .message = QStringLiteral("Select WSJTX directory"),
                   .prompt = QStringLiteral("Select") },
        [this](const std::optional<QString>& path) {
            if (path) {
                m_settings.set(wsjtxDirectoryKey, *path);
                setWsjtxPath(*path);
            }
            // This runs after a cancel as well, so the pop-up returns to the entry that shows the
            // path in either case.
            if (m_folderButton)
                m_folderButton->setCurrentIndex(PrefWsjtxPage::FolderPath);
        });
}

void PrefController::selectLogFile()
{
    choosePath({ .message = QStringLiteral("Select log file"), .prompt = QStringLiteral("Select") },
        [this](const std::optional<QString>& path) {
            if (path) {
                setDbFile(*path);
                m_settings.set(logFileKey, *path);
            }
            if (m_dbFileButton)
                m_dbFileButton->setCurrentIndex(PrefLoggerPage::DbFilePath);
        });
}

void PrefController::setDefaultLogFile()
{
    m_settings.remove(logFileKey);
    // With the operator's own choice removed, this searches for the current logger's database and
    // stores the path it finds.
    setDbFile();
    if (m_dbFileButton)
        m_dbFileButton->setCurrentIndex(PrefLoggerPage::DbFilePath);
}

void PrefController::setLogger()
{
    // Stored before the search, because setDbFile() reads the logger's name back from the
    // settings.
    m_settings.set(loggerKey, m_loggerButton ? m_loggerButton->currentText() : QString());
    setDbFile();
}

void PrefController::setCBPassword()
{
    if (!m_keychain)
        return;
    // Until the load is answered the fields show nothing of the stored account: storing them now would
    // remove it. The press waits for the answer and then stores what the window shows.
    if (m_accountLoading) {
        // Several presses during the load set the same flag and lead to one store.
        m_storeAfterLoad = true;
        return;
    }
    QPointer<PrefController> self(this);
    // Name and password are copied at the press, so typing that goes on while the task waits
    // doesn't change what is stored.
    m_keychainQueue.async([self, keychain = m_keychain, name = cbUsername(), password = cbPassword()] {
        // Removing every account first leaves at most one afterwards; when the name or the
        // password is absent, none is stored in their place.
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
    // Otherwise the button would seem to do nothing.
    if (!m_desktop->openNotificationSettings())
        m_alerts->runInformational(QStringLiteral("This desktop has no settings program for notifications"),
            QStringLiteral("Quellmark opens the notification page of GNOME Settings (gnome-control-center) or KDE "
                           "System Settings (systemsettings), and neither could be started here. How notifications "
                           "are shown is up to your desktop's notification server."),
            {});
}

void PrefController::showColumns()
{
    // Calling an empty std::function throws, so without a callback a turned column switch changes
    // just its setting.
    if (m_showColumns)
        m_showColumns();
}

} // namespace qm
