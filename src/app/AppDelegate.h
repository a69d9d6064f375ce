#pragma once
// The application's central object. It owns what does the work (the WSJT-X interface selector, the
// program's own Logger, the CAT server) and the main window with its table, runs the launch steps,
// creates those objects again when their settings change, and ends the settings observation when the
// application ends. It is the shell that the WSJT-X link talks to.
//
// Everything here runs on the GUI thread except logger(), which the CAT server reads from its own thread.

#include "platform/Dispatch.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "wsjtx/AppShell.h"
#include "wsjtx/QsoRepeats.h"
#include "wsjtx/Wsjtx.h"

#include <QFont>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qm {

class AlertPresenter;
class CommandDispatch;
class Commander;
class CqTableAppearance;
class CqTableModel;
class DesktopOpener;
class MainWindow;
class PrefController;
class UpdateCheck;
class UserNotifications;

// What the update check and the preferences window show and open; null: the desktop's own.
struct AppDelegateSeams {
    AlertPresenter* presenter = nullptr;
    DesktopOpener* desktop = nullptr;
};

class AppDelegate final : public QObject, public AppShell {
    Q_OBJECT

public:
    // The keys whose change recreates something, in the order they are observed.
    static const QStringList& observedKeys();
    // "Quellmark " and the program's version.
    static QString defaultAppTitle();

    using Seams = AppDelegateSeams;

    // 'platform' needs settings, alerts, application and notifier; scriptRunner may be empty (a click on a
    // notification then only raises the window). 'makeServices' makes the station services of every
    // WSJT-X interface object (the program's own by default).
    explicit AppDelegate(const Platform& platform, Wsjtx::ServicesFactory makeServices = {}, Seams seams = {},
        QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch as a whole: the steps before and after launch completes, then the window shows.
    void launch();
    // Before launch completes: the stale column layout, the old own-call setting, "Show Columns".
    void applicationWillFinishLaunching();
    // The start-up sequence once launch has completed.
    void applicationDidFinishLaunching();
    // Ends the settings observation and the CAT server (which switches a keyed transmitter off); the
    // WSJT-X interface ends with the process, its work with the program's pools (Dispatch::quit()).
    void applicationWillTerminate();
    // The main window closes: the application ends.
    void windowWillClose();
    // Ends the application as closing the main window does (a termination signal): the window closes and
    // keeps its column layout; before launch has shown it, the end is remembered.
    void terminate();

    // Stops the CAT server (if any) and, for a port of 1025 or more, starts a new one on it.
    void startListener(qint64 port);
    // The settings-change handler of the observed keys; 'oldValue'/'newValue' invalid for "absent".
    void settingChanged(const QString& key, const QVariant& oldValue, const QVariant& newValue);
    // Applies the "Show " settings to the table's columns.
    void showColumns();
    // The action of the preferences menu item.
    void openPreferences();

    const QString& appTitle() const { return m_appTitle; }
    void setAppTitle(const QString& title);
    const std::optional<QString>& wsjtxInfo() const { return m_wsjtxInfo; }
    const std::optional<QString>& catPort() const { return m_catPort; }
    // From any thread; applied on the GUI thread.
    void setCatPort(const std::optional<QString>& text);
    QFont font() const;
    void setFont(const QFont& font);

    MainWindow& window() const { return *m_window; }
    PrefController& prefWindow() const { return *m_prefWindow; }
    UpdateCheck& updateCheck() const { return *m_updateCheck; }
    CqTableModel& tableModel() const { return *m_model; }
    Wsjtx& wsjtxLog() { return *m_wsjtxLog; }
    // The CAT server created last, possibly stopped; null before the first one.
    Commander* catd() const { return m_catd.get(); }
    bool isObservingSettings() const { return !m_observers.empty(); }

    // The table shows the current interface's CQ list anew (after a restart of the interface).
    void reloadTable();

    // AppShell
    void setWsjtxInfo(const std::optional<QString>& text) override;
    void scrollToLastRow() override;
    bool isMainWindowKey() const override;
    void sendNotificationForCQ(const QVariantMap& record, const QStringList& items) override;
    void sendNotification(const QString& title, const QString& text) override;
    std::shared_ptr<Logger> logger() const override;
    // A failure is posted as a notification and stays in the status bar until a QSO gets there.
    void qsoHandedOn(const QVariantMap& qso, const std::optional<QString>& failure) override;

    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

private:
    // The program's own Logger, shared with the CAT server's thread, which may outlive this object while
    // WSJT-X keeps a connection open.
    struct LoggerSlot {
        mutable std::mutex mutex;
        std::shared_ptr<Logger> logger;
    };

    // Runs 'fn' at once on the GUI thread; from another thread it is queued there, and dropped if this
    // object has gone by the time it would run.
    void onGuiThread(std::function<void()> fn);
    void checkForNewVersionAtLaunch();
    void observeSettings();
    void takeOverNotifications();
    void restartInterface(const QString& key);
    void replaceLogger();

    Platform m_platform;
    Settings& m_settings;
    // The scripts that bring the windows to the front when a notification is clicked, one at a time; a
    // script that hangs holds up nobody else's work.
    SerialQueue m_activationScripts { WorkerPool::AtQuit::Drop };
    std::unique_ptr<AlertPresenter> m_ownPresenter;
    std::unique_ptr<DesktopOpener> m_ownDesktop;
    std::unique_ptr<PrefController> m_prefWindow;
    QString m_appTitle;
    std::optional<QString> m_wsjtxInfo;
    std::optional<QString> m_catPort;
    std::unique_ptr<Wsjtx> m_wsjtxLog;
    std::shared_ptr<LoggerSlot> m_logger;
    std::shared_ptr<CommandDispatch> m_catDispatch;
    std::unique_ptr<Commander> m_catd;

    std::unique_ptr<CqTableModel> m_model;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<CqTableAppearance> m_appearance;
    std::unique_ptr<UserNotifications> m_notifications;
    std::unique_ptr<UpdateCheck> m_updateCheck;

    std::vector<Settings::ObserverId> m_observers;
    bool m_restarting = false;
    bool m_restartQueued = false;
    // The QSOs that did not reach the logging program since the last one that did, each once however often
    // WSJT-X reported it; those whose record can't tell them from another are counted each time.
    QSet<QsoRepeats::Key> m_qsosNotLogged;
    int m_unknownQsosNotLogged = 0;
};

} // namespace qm
