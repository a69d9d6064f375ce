#pragma once
// Where the UDP interface listens for a "WSJTX address" setting. A QSO Logged datagram writes into the
// operator's log, so the socket takes only what the operator named, never every interface by default:
//  - absent or blank: the loopback address 127.0.0.1 (WSJT-X on this computer);
//  - a loopback address: that address;
//  - a multicast group: the group's own address, joined on the loopback interface only, so that neither
//    unicast datagrams nor the group's traffic from other hosts are taken;
//  - any other address: that address, which must be one of this computer's (WSJT-X on another computer
//    sends to it); 0.0.0.0 named as such listens on every interface.
// A text that is no IP address falls back to the loopback address, and says so.

#include <QHostAddress>
#include <QString>

#include <optional>

namespace qm {

struct ListenAddress {
    QHostAddress bind;
    // 'bind' is a multicast group, to be joined on the loopback interface.
    bool multicast = false;
    // Why the setting was not taken as it stands; empty when it was.
    QString problem;

    static ListenAddress forSetting(const std::optional<QString>& setting);
};

} // namespace qm
