#pragma once
// User notifications through the desktop's notification server (org.freedesktop.Notifications on the
// session bus). Every notification carries the "default" action, which servers run on a click; a click
// on one of ours calls the activation handler. Without a server the notifications are lost, logged once.
//
// Posts are asynchronous, and each one waits for the server's answer. Without a bus nothing is posted
// (Qt answers a call on a connection that isn't connected with a pending call that never finishes), and
// at most kMaxWaiting posts wait at a time: a server that is slow or never answers can't make them pile
// up. Posts beyond that are dropped, and logged once a burst, until the server has answered them all.

#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QObject>
#include <QSet>

class QDBusPendingCallWatcher;

namespace qm {

class DBusNotifier final : public QObject, public Notifier {
    Q_OBJECT

public:
    explicit DBusNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void post(const UserNotification& notification) override;
    void removeAllDelivered() override;
    void setActivationHandler(ActivationHandler handler) override { m_activation = std::move(handler); }

    static constexpr int kMaxWaiting = 32;

    // Ids the server gave to our notifications that are still shown.
    const QSet<uint>& shown() const { return m_shown; }
    // Posts sent that the server has not answered yet.
    int waiting() const { return m_waiting; }
    // Posts dropped because kMaxWaiting posts were waiting.
    qint64 dropped() const { return m_dropped; }

Q_SIGNALS:
    // The server answered a post with this id.
    void posted(uint id);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void answered(QDBusPendingCallWatcher* watcher);

    QDBusConnection m_bus;
    ActivationHandler m_activation;
    QSet<uint> m_shown;
    bool m_failureLogged = false;
    int m_waiting = 0;
    qint64 m_dropped = 0;
    // Posts are being dropped; ends when every waiting post is answered.
    bool m_dropping = false;
};

} // namespace qm
