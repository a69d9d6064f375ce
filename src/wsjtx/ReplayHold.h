#pragma once
// The decodes a Replay asked for, held until the instance's Status names their band.
//
// WSJT-X answers a Replay with its stored decodes first and its Status last, all within a millisecond.
// Decodes count only from an instance that has sent its Status, so without this the very decodes the
// Replay asks for would be dropped, and the list would stay empty until the next decode period. After a
// Replay to an instance, its decodes that arrive before its Status are held (for two seconds after the
// Replay, at most 200 of them); the Status hands them back in arrival order. A decode that no Replay asked
// for is not held.

#include "WsjtxMessage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>

namespace qm {

class ReplayHold {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kWindow { 2000 };
    static constexpr qsizetype kMostHeld = 200;

    struct Held {
        DecodeMessage decode;
        QByteArray sender; // socket-address bytes
    };

    // A Replay went to the instance 'key' at 'when'. What an earlier Replay brought is let go: this one
    // brings it again.
    void replaySent(const QString& key, Clock::time_point when);
    // Holds a decode of the unregistered instance 'key' that arrived at 'when'. False, and nothing held,
    // when no Replay to it was sent in the window before, or when as many as allowed are held already.
    bool hold(const QString& key, const Held& decode, Clock::time_point when);
    // The Status of 'key' arrived at 'when': the decodes held for it, oldest first, and the hold ends.
    // Nothing once the Replay's window has passed.
    QList<Held> release(const QString& key, Clock::time_point when);
    // The instance cleared its decodes or closed: what is held for it goes.
    void drop(const QString& key) { m_holds.remove(key); }
    void clear() { m_holds.clear(); }

private:
    struct Hold {
        Clock::time_point replayAt;
        QList<Held> decodes;
    };
    // Lets go of every hold whose window has passed by 'now'.
    void expire(Clock::time_point now);

    QHash<QString, Hold> m_holds;
};

} // namespace qm
