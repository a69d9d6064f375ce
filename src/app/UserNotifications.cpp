/*
 * Turns log records and ready-made texts into desktop notifications and reacts to a click on one.
 * A CQ record first goes through the rule and reaches the general send only when the rule yields a
 * text. That send posts on the main thread, either directly or by queueing. Clicks come back
 * through a handler installed in the notifier, which runs the two stored callbacks.
 */
#include "UserNotifications.h"

#include "NotificationRule.h"
#include "platform/Dispatch.h"
#include "platform/Notifier.h"

namespace qm {

const QString& UserNotifications::activationScript()
{
    static const QString script = QStringLiteral("tell application \"Quellmark\" to activate\n"
                                                 "tell application \"wsjtx\" to activate");
    return script;
}

const QString& UserNotifications::soundName()
{
    static const QString name = QStringLiteral("Glass");
    return name;
}

UserNotifications::UserNotifications(Settings& settings, Notifier& notifier)
    : m_settings(settings)
    , m_notifier(notifier)
{
}

void UserNotifications::sendNotificationForCQ(const QVariantMap& record, const QStringList& items)
{
    if (const std::optional<NotificationText> n = NotificationRule::forCQ(record, items, m_settings))
        sendNotification(n->title, n->text);
}

void UserNotifications::sendNotification(const QString& title, const QString& text)
{
    const UserNotification notification { title, text, soundName() };
    if (Dispatch::onMainThread()) {
        m_notifier.post(notification);
        return;
    }
    // The queued call holds the notifier's address and its own copy of the texts, not this object,
    // so the notifier must outlive whatever is still queued.
    Notifier* notifier = &m_notifier;
    Dispatch::main([notifier, notification] { notifier->post(notification); });
}

void UserNotifications::becomeActivationHandler(RaiseWindow raiseWindow, ScriptRunner runScript)
{
    m_raiseWindow = std::move(raiseWindow);
    m_runScript = std::move(runScript);
    m_notifier.setActivationHandler([this] { activate(); });
}

void UserNotifications::activate()
{
    if (m_raiseWindow)
        m_raiseWindow();
    // Off macOS the script has nothing to talk to and fails; that is as good as ignored.
    if (m_runScript)
        m_runScript(activationScript());
}

} // namespace qm
