#pragma once
// Tells its owner that the system's network interfaces or their addresses may have changed: an interface came
// or went, went up or down, or gained or lost an address. What changed is for the owner to read again.
//
// On Linux it listens to the kernel's route notifications (links and IPv4 and IPv6 addresses) on a netlink
// socket and tells once for all the notifications queued when it reads them, so one read of the interfaces
// serves a burst. Where no such socket can be had (another system, or the kernel refuses it), it tells every
// two seconds instead. It lives on the thread that makes it and tells there.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class QSocketNotifier;

namespace qm {

class NetworkChanges final : public QObject {
    Q_OBJECT

public:
    enum class Watch {
        // The kernel's notifications where the system has them, otherwise polling.
        System,
        Polling,
    };
    static constexpr std::chrono::milliseconds kPollInterval { 2000 };
    // Notifications read at once before telling; a longer burst is told in parts.
    static constexpr int kMostPerRead = 256;

    explicit NetworkChanges(Watch watch = Watch::System, QObject* parent = nullptr);
    ~NetworkChanges() override;

    NetworkChanges(const NetworkChanges&) = delete;
    NetworkChanges& operator=(const NetworkChanges&) = delete;

    // True while the kernel's notifications are followed, false while polling.
    bool notified() const { return m_descriptor >= 0; }

Q_SIGNALS:
    void mayHaveChanged();

private:
    // Opens and subscribes the netlink socket; false (and logged) where that can't be done.
    bool listen();
    void readNotifications();
    void closeSocket();

    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_poll;
};

} // namespace qm
