/*
 * Keeps a timed list of decodes per key; each call that is given a time first drops expired holds,
 * so no timer is needed.
 */
#include "ReplayHold.h"

namespace qm {

void ReplayHold::expire(Clock::time_point now)
{
    // A hold exactly 2000 ms old still counts.
    m_holds.removeIf([now](const QHash<QString, Hold>::iterator& it) { return now - it->replayAt > kWindow; });
}

void ReplayHold::replaySent(const QString& key, Clock::time_point when)
{
    expire(when);
    m_holds.insert(key, Hold { when, {} });
}

bool ReplayHold::hold(const QString& key, const Held& decode, Clock::time_point when)
{
    expire(when);
    const auto it = m_holds.find(key);
    if (it == m_holds.end() || it->decodes.size() >= kMostHeld)
        return false;
    it->decodes.append(decode);
    return true;
}

QList<ReplayHold::Held> ReplayHold::release(const QString& key, Clock::time_point when)
{
    expire(when);
    // An unknown key yields an empty list.
    return m_holds.take(key).decodes;
}

} // namespace qm
