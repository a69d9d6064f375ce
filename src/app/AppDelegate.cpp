#include "AppDelegate.h"

#include "AlertPresenter.h"
#include "CqColumns.h"
#include "CqTableAppearance.h"
#include "CqTableModel.h"
#include "CqTableView.h"
#include "DesktopOpener.h"
#include "LaunchSteps.h"
#include "ListenPort.h"
#include "MainWindow.h"
#include "PrefController.h"
#include "QsoFailureText.h"
#include "ShellActions.h"
#include "Startup.h"
#include "UpdateCheck.h"
#include "UserNotifications.h"
#include "base/SharedLog.h"
#include "cat/CommandDispatch.h"
#include "cat/Commander.h"
#include "logger/Logger.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Notifier.h"
#include "platform/ScriptRunner.h"

#include <QCoreApplication>
#include <QPointer>

namespace qm {

namespace {

const QString kListenPort = QStringLiteral("Listen Port");

} // namespace

const QStringList& AppDelegate::observedKeys()
{
    static const QStringList keys { QStringLiteral("WSJTX directory"), kListenPort, QStringLiteral("Logger"),
        QStringLiteral("Log File"), QStringLiteral("WSJTX port"), QStringLiteral("WSJTX address"),
        QStringLiteral("WSJTX interface") };
    return keys;
}

QString AppDelegate::defaultAppTitle()
{
    return QStringLiteral("Quellmark ") + QStringLiteral(QUELLMARK_VERSION);
}

AppDelegate::AppDelegate(const Platform& platform, Wsjtx::ServicesFactory makeServices, Seams seams, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_settings(*platform.settings)
    , m_logger(std::make_shared<LoggerSlot>())
{
    if (!seams.presenter) {
        m_ownPresenter = std::make_unique<MessageBoxAlertPresenter>();
        seams.presenter = m_ownPresenter.get();
    }
    if (!seams.desktop) {
        m_ownDesktop = std::make_unique<SystemDesktopOpener>();
        seams.desktop = m_ownDesktop.get();
    }
    // Its window is built when it is first shown.
    m_prefWindow = std::make_unique<PrefController>(
        m_platform, [this] { showColumns(); }, PrefController::Seams { nullptr, seams.desktop, seams.presenter });
    m_appTitle = defaultAppTitle();
    if (!makeServices)
        makeServices = Wsjtx::lookupServices(m_platform);
    m_wsjtxLog = std::make_unique<Wsjtx>(m_platform, *this, std::move(makeServices));
    // Made before the defaults are registered: it reads "Logger" and "Log File" as stored, and alerts now
    // when no logging program is chosen.
    m_logger->logger = std::make_shared<Logger>(m_platform);
    // The CAT server's commands reach whichever Logger is current when they run; one dispatch for the
    // program's life keeps the transmit state across restarts of the server.
    m_catDispatch = std::make_shared<CommandDispatch>([slot = m_logger] {
        std::lock_guard lock(slot->mutex);
        return slot->logger;
    });

    // The main window and its table, with the menus and switches connected.
    m_model = std::make_unique<CqTableModel>(
        m_settings, [this]() -> const CqList* { return m_wsjtxLog ? &m_wsjtxLog->cqList() : nullptr; });
    m_window = std::make_unique<MainWindow>(m_settings, *m_model);
    m_window->setAppTitle(m_appTitle);
    m_appearance = std::make_unique<CqTableAppearance>(m_settings, *m_model);
    connectTableActions(*m_window, *m_model, *m_appearance);
    connect(m_window.get(), &MainWindow::windowWillClose, this, &AppDelegate::windowWillClose);
    connect(m_window.get(), &MainWindow::openPreferences, this, &AppDelegate::openPreferences);
    m_notifications = std::make_unique<UserNotifications>(m_settings, *m_platform.notifier);
    m_updateCheck = std::make_unique<UpdateCheck>(
        m_settings, QStringLiteral(QUELLMARK_VERSION), *seams.presenter, *seams.desktop);
    connect(m_window.get(), &MainWindow::checkForUpdate, m_updateCheck.get(), &UpdateCheck::checkForUpdate);
    connect(m_window.get(), &MainWindow::goToWebPage, m_updateCheck.get(), &UpdateCheck::goToWebPage);
    connect(m_window.get(), &MainWindow::colorPanel, m_updateCheck.get(), &UpdateCheck::colorPanel);
    connect(
        m_updateCheck.get(), &UpdateCheck::onDemandCheckChanged, m_window.get(), &MainWindow::setCheckingForUpdates);
    // However the application ends (the window, or a Logger that cannot go on), the observation ends first.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

AppDelegate::~AppDelegate()
{
    applicationWillTerminate();
    m_platform.notifier->setActivationHandler({});
    // The interface objects call back into this object while they go; the table and window are still here.
    m_wsjtxLog.reset();
    m_catd.reset();
    m_updateCheck.reset();
    m_prefWindow.reset();
    m_notifications.reset();
    m_appearance.reset();
    m_window.reset();
    m_model.reset();
}

void AppDelegate::launch()
{
    applicationWillFinishLaunching();
    applicationDidFinishLaunching();
    m_window->show();
}

void AppDelegate::applicationWillFinishLaunching()
{
    applyWillFinishLaunching(m_settings, kCqColumnCount);
}

void AppDelegate::applicationDidFinishLaunching()
{
    // First, as every later step reads settings or logs: the registered defaults (and the obsolete
    // "Notifications" key gone), and the log file open at the threshold "Log level" chooses.
    prepareSharedObjects(m_settings, logFilePath());
    // Started first, so that the web site's page is on its way while the rest of launch runs; it is
    // fetched on a worker, and nothing below waits for it.
    checkForNewVersionAtLaunch();
    m_wsjtxLog->start();
    // Once the interface runs: from here on a change of an observed key restarts it, the Logger or the
    // CAT server.
    observeSettings();
    // Clicks on notifications come here from now on, and those left by an earlier run go. None of this
    // run's goes with them: what the interface takes in reaches the GUI thread through its event loop,
    // which runs once launch returns.
    takeOverNotifications();
    // The CAT server. At launch "Listen Port" is read as the number its text begins with; a change while
    // running is read strictly (settingChanged).
    startListener(m_settings.integer(kListenPort));
    // The table's font from "Bold" and "Font Size".
    setFont(launchTableFont(m_settings, font()));
    // The saved layout first, so that a hidden column keeps its saved width.
    m_window->restoreColumnLayout();
    showColumns();
    // A double-click on a row answers its station through the interface started above.
    m_model->setReplyHandler([this](int row) { m_wsjtxLog->reply(row); });
}

void AppDelegate::checkForNewVersionAtLaunch()
{
    // The page is fetched on a worker: launch goes on at once, and the answer (an offer, or nothing)
    // arrives on the GUI thread later.
    m_updateCheck->checkForNewVersion(false);
}

void AppDelegate::observeSettings()
{
    if (!m_observers.empty())
        return;
    for (const QString& key : observedKeys())
        m_observers.push_back(m_settings.observe(key, [this, key](const QVariant& oldValue, const QVariant& newValue) {
            settingChanged(key, oldValue, newValue);
        }));
}

void AppDelegate::takeOverNotifications()
{
    QPointer<MainWindow> window = m_window.get();
    const auto raiseWindow = [window] {
        if (window)
            window->bringToFront();
    };
    // The script may take its time (or fail where nothing answers it); the window mustn't wait for it.
    ScriptRunner* runner = m_platform.scriptRunner;
    const auto runScript = [runner, queue = &m_activationScripts](const QString& source) {
        if (runner)
            queue->async([runner, source] { runner->run(source); });
    };
    m_notifications->becomeActivationHandler(raiseWindow, runScript);
    m_platform.notifier->removeAllDelivered();
}

void AppDelegate::applicationWillTerminate()
{
    for (const Settings::ObserverId id : m_observers)
        m_settings.unobserve(id);
    m_observers.clear();
    // Once nothing restarts on a change: what the preferences window still holds back only reaches the file.
    m_prefWindow->windowWillClose();
    if (m_catd) {
        m_catd.reset();
        setCatPort(std::nullopt);
    }
}

void AppDelegate::windowWillClose()
{
    applicationWillTerminate();
    m_platform.application->terminate();
}

void AppDelegate::terminate()
{
    if (m_window->isVisible())
        m_window->close();
    else
        windowWillClose();
}

void AppDelegate::settingChanged(const QString& key, const QVariant& oldValue, const QVariant& newValue)
{
    if (key == kListenPort) {
        if (const std::optional<qint64> port = ListenPort::changedTo(oldValue, newValue))
            startListener(*port);
        return;
    }
    if (!observedKeys().contains(key))
        return;
    const bool unchanged = oldValue.isValid() == newValue.isValid() && (!oldValue.isValid() || oldValue == newValue);
    if (unchanged)
        return;
    QM_DEBUG(key + QStringLiteral(" changed"));
    // A restart can change an observed key itself (a new Logger that finds its log database stores "Log
    // File"). Restarting inside the restart would leave an interface running that nothing stops, so the
    // change waits for the restart under way and one more restart follows it.
    if (m_restarting) {
        m_restartQueued = true;
        return;
    }
    m_restarting = true;
    do {
        m_restartQueued = false;
        restartInterface(key);
    } while (m_restartQueued);
    m_restarting = false;
}

void AppDelegate::restartInterface(const QString& key)
{
    QM_VERBOSE(QStringLiteral("Restarting the WSJT-X interface after a change of ") + key);
    m_wsjtxLog->stop();
    m_wsjtxLog->start();
    reloadTable();
    replaceLogger();
}

void AppDelegate::replaceLogger()
{
    // Made outside the lock: its discovery may write "Log File" and its alert may wait for the operator.
    auto logger = std::make_shared<Logger>(m_platform);
    std::shared_ptr<Logger> old;
    {
        std::lock_guard lock(m_logger->mutex);
        old = std::exchange(m_logger->logger, std::move(logger));
    }
    // 'old' goes here, or with the last CAT command still running on it.
}

void AppDelegate::startListener(qint64 port)
{
    if (m_catd) {
        m_catd->stop();
        setCatPort(std::nullopt);
    }
    if (port < ListenPort::lowest)
        return;
    // The stopped server goes first: its listening socket is closed once it is gone, so the same port can
    // be taken again at once.
    m_catd.reset();
    QPointer<AppDelegate> self = this;
    m_catd = std::make_unique<Commander>(port, m_catDispatch, [self](const std::optional<QString>& text) {
        if (self)
            self->setCatPort(text);
    });
    m_catd->start();
    if (ListenPort::isBoundTo(m_catd->listenAddress(), port))
        setCatPort(QStringLiteral("Listening on port ") + QString::number(port));
}

void AppDelegate::showColumns()
{
    m_window->showColumns(m_model->shownColumns());
}

void AppDelegate::openPreferences()
{
    m_prefWindow->showWindow();
}

void AppDelegate::setAppTitle(const QString& title)
{
    m_appTitle = title;
    m_window->setAppTitle(title);
}

void AppDelegate::onGuiThread(std::function<void()> fn)
{
    if (Dispatch::onMainThread()) {
        fn();
        return;
    }
    QPointer<AppDelegate> self = this;
    Dispatch::main([self, fn = std::move(fn)] {
        if (self)
            fn();
    });
}

void AppDelegate::setCatPort(const std::optional<QString>& text)
{
    onGuiThread([this, text] {
        m_catPort = text;
        m_window->setCatPort(text);
    });
}

QFont AppDelegate::font() const
{
    return m_model->font();
}

void AppDelegate::setFont(const QFont& font)
{
    m_model->setFont(font);
    m_model->reloadData();
}

void AppDelegate::setWsjtxInfo(const std::optional<QString>& text)
{
    onGuiThread([this, text] {
        m_wsjtxInfo = text;
        if (m_window)
            m_window->setWsjtxInfo(text);
    });
}

void AppDelegate::reloadTable()
{
    if (m_model)
        m_model->reloadData();
}

void AppDelegate::scrollToLastRow()
{
    if (m_window)
        m_window->tableView()->scrollToLastRow();
}

bool AppDelegate::isMainWindowKey() const
{
    return m_window && m_window->isActiveWindow();
}

void AppDelegate::sendNotificationForCQ(const QVariantMap& record, const QStringList& items)
{
    if (m_notifications)
        m_notifications->sendNotificationForCQ(record, items);
}

void AppDelegate::sendNotification(const QString& title, const QString& text)
{
    if (m_notifications)
        m_notifications->sendNotification(title, text);
}

std::shared_ptr<Logger> AppDelegate::logger() const
{
    std::lock_guard lock(m_logger->mutex);
    return m_logger->logger;
}

void AppDelegate::qsoHandedOn(const QVariantMap& qso, const std::optional<QString>& failure)
{
    onGuiThread([this, qso, failure] {
        const bool failedBefore = !m_qsosNotLogged.isEmpty() || m_unknownQsosNotLogged > 0;
        if (!failure) {
            m_qsosNotLogged.clear();
            m_unknownQsosNotLogged = 0;
            if (failedBefore && m_window)
                m_window->setQsoInfo(std::nullopt);
            return;
        }
        if (const std::optional<QsoRepeats::Key> key = QsoRepeats::of(qso))
            m_qsosNotLogged.insert(*key);
        else
            ++m_unknownQsosNotLogged;
        if (m_window)
            m_window->setQsoInfo(QsoFailureText::statusLine(
                qso, *failure, static_cast<int>(m_qsosNotLogged.size()) + m_unknownQsosNotLogged));
        if (m_notifications) {
            const NotificationText n = QsoFailureText::notification(qso, *failure);
            m_notifications->sendNotification(n.title, n.text);
        }
    });
}

} // namespace qm
