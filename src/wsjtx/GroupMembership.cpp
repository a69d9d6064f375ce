/*
 * Turns a list of network interfaces into multicast join and leave calls on one socket and
 * remembers how each join ended. present() reads the list, plan() compares it with the joined and
 * refused indexes without touching the socket, and follow() carries the plan out. join() has to
 * come first, because it stores the descriptor and group the later calls use. Before it, and again
 * after leave(), follow() does nothing.
 */
#include "GroupMembership.h"

#include "SenderAddress.h"

#include <QNetworkInterface>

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
    // group_req has room for a socket address of either family, so one request serves IPv4 and
    // IPv6. The port plays no part in a membership, hence 0, and the copy is cut to the size of
    // the field.
    const QByteArray address = SenderAddress::fromEndpoint(group, 0);
    std::memcpy(
        &request.gr_group, address.constData(), std::min(sizeof request.gr_group, static_cast<size_t>(address.size())));
    const int level = group.protocol() == QAbstractSocket::IPv6Protocol ? IPPROTO_IPV6 : IPPROTO_IP;
    if (setsockopt(static_cast<int>(descriptor), level, option, &request, sizeof request) == 0)
        return {};
    // errno is read straight after the failed call, before another library call can overwrite it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool isCandidate(const QNetworkInterface& candidate)
{
    const auto flags = candidate.flags();
    return flags.testFlag(QNetworkInterface::IsLoopBack)
        || (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::CanMulticast));
}

template <typename List> bool hasIndex(const List& list, int index)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const auto& item) { return item.index == index; });
}

} // namespace

QList<GroupMembership::Interface> GroupMembership::present()
{
    QList<Interface> out;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces)
        out.append({ interface.index(), interface.name(), isCandidate(interface) });
    return out;
}

GroupMembership::Plan GroupMembership::plan(
    const QList<Joined>& joined, const QList<int>& refused, const QList<Interface>& present)
{
    // The refusals are handed back as they came: with an empty list here, follow() would forget
    // them and ask each refusing interface again after one failed read.
    if (present.isEmpty())
        return { {}, {}, {}, refused };
    Plan plan;
    // With 1 and 2 joined and 3 refused, a list where 1, 3 and 4 are candidates and 2 is down
    // gives join 4, leave 2 and refused 3. Should 3 go down too, its refusal is dropped, so it is
    // asked again when it comes back up.
    for (const Interface& interface : present) {
        if (!interface.candidate)
            continue;
        if (refused.contains(interface.index)) {
            if (!plan.refused.contains(interface.index))
                plan.refused.append(interface.index);
        } else if (!hasIndex(joined, interface.index) && !hasIndex(plan.join, interface.index)) {
            plan.join.append(interface);
        }
    }
    for (const Joined& j : joined) {
        const auto now = std::find_if(
            present.cbegin(), present.cend(), [&](const Interface& interface) { return interface.index == j.index; });
        if (now == present.cend())
            plan.forget.append(j);
        else if (!now->candidate)
            plan.leave.append(j);
    }
    return plan;
}

QString GroupMembership::change(int option, int index) const
{
    return membership(m_descriptor, option, m_group, index);
}

GroupMembership::Outcome GroupMembership::joinOne(int index, const QString& name)
{
    const QString error = change(MCAST_JOIN_GROUP, index);
    if (error.isEmpty())
        m_joined.append({ index, name });
    else
        m_refused.append(index);
    return { name, error };
}

QList<GroupMembership::Outcome> GroupMembership::join(
    qintptr descriptor, const QHostAddress& group, const QList<Interface>& present)
{
    m_descriptor = descriptor;
    m_group = group;
    return follow(present).joins;
}

GroupMembership::Followed GroupMembership::follow(const QList<Interface>& present)
{
    Followed followed;
    if (m_descriptor < 0)
        return followed;
    const Plan plan = GroupMembership::plan(m_joined, m_refused, present);
    // Taken over before the joins below, since joinOne() appends new refusals to this list and a
    // later assignment would wipe them out.
    m_refused = plan.refused;
    for (const Joined& gone : plan.forget) {
        // The kernel dropped the interface's membership with the interface, but the socket keeps its request,
        // which counts against the memberships a socket may hold, until it is left or the socket closed. A
        // leave by index clears it; whatever it answers, nothing of the interface is left to report on.
        change(MCAST_LEAVE_GROUP, gone.index);
        m_joined.removeOne(gone);
        followed.forgotten.append(gone.name);
    }
    for (const Joined& down : plan.leave) {
        // The interface leaves m_joined even when the call fails; the error text in the outcome is
        // then the only trace of it.
        followed.leaves.append({ down.name, change(MCAST_LEAVE_GROUP, down.index) });
        m_joined.removeOne(down);
    }
    // Joins come last, so that memberships given up above no longer count against the socket's
    // limit.
    for (const Interface& candidate : plan.join)
        followed.joins.append(joinOne(candidate.index, candidate.name));
    return followed;
}

QList<GroupMembership::Outcome> GroupMembership::leave()
{
    QList<Outcome> outcomes;
    for (const Joined& joined : std::as_const(m_joined))
        outcomes.append({ joined.name, change(MCAST_LEAVE_GROUP, joined.index) });
    m_joined.clear();
    m_refused.clear();
    // A negative descriptor is what turns follow() off until the next join().
    m_descriptor = -1;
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
