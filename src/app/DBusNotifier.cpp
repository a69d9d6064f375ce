/*
 * Sends each notification to the desktop's server as an asynchronous Notify call and keeps the id
 * that comes back, since clicks and closings are reported by id alone. A post counts as waiting
 * from the call until its answer, and that count decides whether further posts are sent or
 * dropped. An id is held from the answer until the server reports the notification closed or all
 * are removed; signals about other ids, such as another program's, have no effect.
 */
#include "DBusNotifier.h"

#include "base/SharedLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace qm {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

// The desktop sound theme has no "Glass"; every sound asked for becomes the theme's message sound.
QString themeSound(const QString& soundName)
{
    return soundName.isEmpty() ? QString() : QStringLiteral("message-new-instant");
}

} // namespace

DBusNotifier::DBusNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
{
    // These slots are found by their signature text at run time, so a renamed slot or changed
    // parameter still compiles but stops the signal from arriving.
    m_bus.connect(
        kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

void DBusNotifier::post(const UserNotification& notification)
{
    if (!m_bus.isConnected()) {
        if (!m_failureLogged) {
            m_failureLogged = true;
            const QString reason
                = m_bus.lastError().isValid() ? m_bus.lastError().message() : QStringLiteral("not connected to D-Bus");
            QM_ERROR(QStringLiteral("Cannot post notification: ") + reason);
        }
        return;
    }
    // With 32 posts unanswered, the 33rd is dropped and logged; a 34th is only counted, because
    // m_dropping is already set.
    if (m_waiting >= kMaxWaiting) {
        ++m_dropped;
        if (!std::exchange(m_dropping, true))
            QM_ERROR(QStringLiteral("Cannot post notification: %1 notifications are still waiting for the "
                                    "notification server's answer; new ones are dropped until it answers")
                         .arg(m_waiting));
        return;
    }

    QVariantMap hints;
    const QString sound = themeSound(notification.soundName);
    if (!sound.isEmpty())
        hints.insert(QStringLiteral("sound-name"), sound);
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The order is fixed by the Notify signature. The 0 replaces no earlier notification, and the
    // -1 leaves the display time to the server.
    call << QStringLiteral("Quellmark") << uint(0) << QString() << notification.title << notification.body
         << QStringList { kDefaultAction, QStringLiteral("Show") } << hints << int(-1);

    // Asynchronous: a slow or missing server must not hold up the GUI thread.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    ++m_waiting;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &DBusNotifier::answered);
}

void DBusNotifier::answered(QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    --m_waiting;
    // Only zero ends the burst: at 31 waiting, posts go out again, but a new drop is not logged a
    // second time.
    if (m_waiting == 0)
        m_dropping = false;
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        if (!m_failureLogged) {
            m_failureLogged = true;
            QM_ERROR(QStringLiteral("Cannot post notification: ") + reply.error().message());
        }
        return;
    }
    m_shown.insert(reply.value());
    Q_EMIT posted(reply.value());
}

void DBusNotifier::removeAllDelivered()
{
    // The server knows no "all of one program"; only the ids it gave us can be closed.
    for (uint id : std::as_const(m_shown)) {
        QDBusMessage call
            = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        call << id;
        m_bus.asyncCall(call);
    }
    m_shown.clear();
}

void DBusNotifier::onActionInvoked(uint id, const QString& actionKey)
{
    // The id stays in the set after a click; only its closing takes it out.
    if (!m_shown.contains(id) || actionKey != kDefaultAction)
        return;
    if (m_activation)
        m_activation();
}

void DBusNotifier::onNotificationClosed(uint id, uint)
{
    m_shown.remove(id);
}

} // namespace qm
