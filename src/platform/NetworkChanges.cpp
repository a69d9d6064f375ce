#include "platform/NetworkChanges.h"

#include "base/SharedLog.h"

#include <QSocketNotifier>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace qm {

#if defined(Q_OS_LINUX)
namespace {

// Why the netlink socket failed, and what that leads to, for the log.
QString failure(const char* what, int error)
{
    return QStringLiteral("%1 (%2): the network interfaces are read again every %3 s")
        .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)))
        .arg(std::chrono::duration_cast<std::chrono::seconds>(NetworkChanges::kPollInterval).count());
}

} // namespace
#endif

NetworkChanges::NetworkChanges(Watch watch, QObject* parent)
    : QObject(parent)
{
    m_poll.setInterval(kPollInterval);
    connect(&m_poll, &QTimer::timeout, this, &NetworkChanges::mayHaveChanged);
    if (watch == Watch::Polling || !listen())
        m_poll.start();
}

NetworkChanges::~NetworkChanges()
{
    closeSocket();
}

bool NetworkChanges::listen()
{
#if defined(Q_OS_LINUX)
    m_descriptor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (m_descriptor < 0) {
        const int error = errno;
        QM_INFO(failure("Can't follow the kernel's network notifications", error));
        return false;
    }
    sockaddr_nl address = {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        QM_INFO(failure("Can't subscribe to the kernel's network notifications", error));
        closeSocket();
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &NetworkChanges::readNotifications);
    return true;
#else
    return false;
#endif
}

void NetworkChanges::readNotifications()
{
#if defined(Q_OS_LINUX)
    // What a notification says is not needed: the owner reads the interfaces again, once for all of them.
    char buffer[8192];
    for (int n = 0; n < kMostPerRead; ++n) {
        if (::recv(m_descriptor, buffer, sizeof buffer, MSG_DONTWAIT) >= 0 || errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        // The kernel dropped notifications its queue had no room for: reading everything again covers them.
        if (errno == ENOBUFS)
            continue;
        // The socket is of no further use; a notifier left on it would call again at once, for ever. That
        // notifier is the caller of this, so it goes once the call has returned.
        const int error = errno;
        QM_ERROR(failure("Can't read the kernel's network notifications any more", error));
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater();
        closeSocket();
        m_poll.start();
        break;
    }
    Q_EMIT mayHaveChanged();
#endif
}

void NetworkChanges::closeSocket()
{
    m_notifier.reset();
#if defined(Q_OS_LINUX)
    if (m_descriptor >= 0)
        ::close(m_descriptor);
#endif
    m_descriptor = -1;
}

} // namespace qm
