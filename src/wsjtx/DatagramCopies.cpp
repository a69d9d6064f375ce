#include "DatagramCopies.h"

namespace qm {

bool DatagramCopies::isCopy(const QByteArray& sender, const QByteArray& datagram, Clock::time_point when)
{
    const auto last = m_last.find(sender);
    if (last != m_last.end()) {
        // A copy doesn't move the time on: a run of equal datagrams is copies only while it stays within the
        // window of the first one.
        if (last->datagram == datagram && when - last->at < kWindow)
            return true;
        *last = Last { datagram, when };
        return false;
    }
    if (m_last.size() >= kMostSenders)
        forgetOld(when);
    m_last.insert(sender, Last { datagram, when });
    return false;
}

void DatagramCopies::forgetOld(Clock::time_point now)
{
    m_last.removeIf([now](const QHash<QByteArray, Last>::iterator& it) { return now - it->at >= kWindow; });
    // Senders that all sent within the window: too many to be WSJT-X instances; start afresh.
    if (m_last.size() >= kMostSenders)
        m_last.clear();
}

} // namespace qm
