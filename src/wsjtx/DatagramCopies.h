#pragma once
// Tells the copies of a datagram from a datagram sent again.
//
// WSJT-X sends each message once through every outgoing interface ticked, one right after the other, and a
// listener joined to the group on several interfaces may be handed one datagram once for each; all those
// copies come from one sender (SenderIdentity) within a moment. A datagram that repeats, byte for byte, the
// datagram its sender sent just before, and less than half a second after it, is such a copy. What WSJT-X
// itself sends again is no copy: a Heartbeat comes every 15 seconds, a decode that a Replay brings again
// carries its "new" flag cleared, and whatever came between two equal messages (a Decode between two Clears)
// shows that the second one is meant.

#include <QByteArray>
#include <QHash>

#include <chrono>

namespace qm {

class DatagramCopies {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kWindow { 500 };
    // Senders remembered at once; beyond that those whose window has passed are forgotten.
    static constexpr qsizetype kMostSenders = 256;

    // True when 'datagram' from 'sender' (its identity) arriving at 'when' is a copy of the datagram before
    // it; otherwise it becomes the one its copies are compared with.
    bool isCopy(const QByteArray& sender, const QByteArray& datagram, Clock::time_point when);
    void clear() { m_last.clear(); }

private:
    struct Last {
        QByteArray datagram;
        Clock::time_point at;
    };
    void forgetOld(Clock::time_point now);

    QHash<QByteArray, Last> m_last;
};

} // namespace qm
