#include "GroupMembership.h"

#include "SenderAddress.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>

namespace qm {

namespace {

// The protocol-independent membership calls (the group and an interface index); an empty text when done.
QString membership(qintptr descriptor, int option, const QHostAddress& group, int index)
{
    group_req request;
    std::memset(&request, 0, sizeof request);
    request.gr_interface = static_cast<decltype(request.gr_interface)>(index);
    const QByteArray address = SenderAddress::fromEndpoint(group, 0);
    std::memcpy(
        &request.gr_group, address.constData(), std::min(sizeof request.gr_group, static_cast<size_t>(address.size())));
    const int level = group.protocol() == QAbstractSocket::IPv6Protocol ? IPPROTO_IPV6 : IPPROTO_IP;
    if (setsockopt(static_cast<int>(descriptor), level, option, &request, sizeof request) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QList<QNetworkInterface> GroupMembership::candidates()
{
    QList<QNetworkInterface> out;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& candidate : interfaces) {
        const auto flags = candidate.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack)
            || (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::CanMulticast)))
            out.append(candidate);
    }
    return out;
}

QList<GroupMembership::Outcome> GroupMembership::join(
    qintptr descriptor, const QHostAddress& group, const QList<QNetworkInterface>& interfaces)
{
    m_descriptor = descriptor;
    m_group = group;
    QList<Outcome> outcomes;
    for (const QNetworkInterface& candidate : interfaces) {
        const int index = candidate.index();
        if (std::any_of(m_joined.cbegin(), m_joined.cend(), [&](const Joined& j) { return j.index == index; }))
            continue;
        const QString error = membership(descriptor, MCAST_JOIN_GROUP, group, index);
        if (error.isEmpty())
            m_joined.append({ index, candidate.name() });
        outcomes.append({ candidate.name(), error });
    }
    return outcomes;
}

QList<GroupMembership::Outcome> GroupMembership::leave()
{
    QList<Outcome> outcomes;
    for (const Joined& joined : std::as_const(m_joined))
        outcomes.append({ joined.name, membership(m_descriptor, MCAST_LEAVE_GROUP, m_group, joined.index) });
    m_joined.clear();
    return outcomes;
}

QStringList GroupMembership::joined() const
{
    QStringList names;
    for (const Joined& joined : m_joined)
        names.append(joined.name);
    return names;
}

} // namespace qm
