#pragma once
// Where the UDP interface listens for a "WSJTX address" setting. A QSO Logged datagram writes into the
// operator's log, so the socket takes only what the operator named, never every interface by default:
//  - absent or blank: the loopback address 127.0.0.1 (WSJT-X on this computer);
//  - a loopback address: that address;
//  - a multicast group: every local address of the group's kind (0.0.0.0, or :: for an IPv6 group), with the
//    group joined on the loopback interface and on every network interface that can take it (GroupMembership).
//    WSJT-X sends to a group through the interfaces ticked as its outgoing ones, which on many systems can't
//    be the loopback interface; datagrams sent to the port itself, from this computer or another, are taken
//    as well, as they are by WSJT-X's other listeners on the group;
//  - any other address: that address, which must be one of this computer's (WSJT-X on another computer
//    sends to it); 0.0.0.0 named as such listens on every interface.
// A text that is no IP address falls back to the loopback address, and says so.

#include <QHostAddress>
#include <QString>

#include <optional>

namespace qm {

struct ListenAddress {
    QHostAddress bind;
    // The multicast group to join; null when the setting names none.
    QHostAddress group;
    // Why the setting was not taken as it stands; empty when it was.
    QString problem;

    bool multicast() const { return !group.isNull(); }

    static ListenAddress forSetting(const std::optional<QString>& setting);
};

} // namespace qm
