#pragma once
// The shell's user notifications: CQ records that are new by the operator's rules, stations calling the
// operator, and the click on either kind, which brings this program and WSJT-X to the front.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace qm {

class Notifier;
class Settings;

class UserNotifications {
public:
    // Runs AppleScript source; its outcome doesn't matter here.
    using ScriptRunner = std::function<void(const QString& source)>;
    using RaiseWindow = std::function<void()>;

    // The script run on a click: two lines, no line feed at the end.
    static const QString& activationScript();
    // Sound of every notification.
    static const QString& soundName();

    UserNotifications(Settings& settings, Notifier& notifier);

    // Posts one notification when an item of 'items' is new for the operator. Safe from any thread:
    // the rule is decided on the caller's thread, the posting happens on the GUI thread.
    void sendNotificationForCQ(const QVariantMap& record, const QStringList& items);
    // Posts one notification now (from the GUI thread) or soon (queued to it from any other thread).
    void sendNotification(const QString& title, const QString& text);

    // Makes the notifier's clicks raise the main window and run the activation script.
    void becomeActivationHandler(RaiseWindow raiseWindow, ScriptRunner runScript);
    // What a click does.
    void activate();

private:
    Settings& m_settings;
    Notifier& m_notifier;
    RaiseWindow m_raiseWindow;
    ScriptRunner m_runScript;
};

} // namespace qm
