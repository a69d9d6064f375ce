#pragma once
// User notifications through the desktop's notification server (org.freedesktop.Notifications on the
// session bus). Every notification carries the "default" action, which servers run on a click; a click
// on one of ours calls the activation handler. Without a server the notifications are lost, logged once.

#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QObject>
#include <QSet>

namespace qm {

class DBusNotifier final : public QObject, public Notifier {
    Q_OBJECT

public:
    explicit DBusNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void post(const UserNotification& notification) override;
    void removeAllDelivered() override;
    void setActivationHandler(ActivationHandler handler) override { m_activation = std::move(handler); }

    // Ids the server gave to our notifications that are still shown.
    const QSet<uint>& shown() const { return m_shown; }

Q_SIGNALS:
    // The server answered a post with this id.
    void posted(uint id);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    ActivationHandler m_activation;
    QSet<uint> m_shown;
    bool m_failureLogged = false;
};

} // namespace qm
