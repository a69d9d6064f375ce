#pragma once
// The QSOs that QSO Logged messages handed to the logging program in this run, so that one QSO is written
// once. The same QSO comes again as a copy through another interface or as a datagram sent twice; it is the
// same QSO when call, band, mode, start and end agree. A later QSO with the same station starts and ends at
// other times, so it is a new one.

#include <QSet>
#include <QString>

#include <deque>

namespace qm {

struct QsoLoggedMessage;

class QsoRepeats {
public:
    // QSOs remembered; beyond that the oldest is forgotten.
    static constexpr qsizetype kMostRemembered = 10000;

    // True when 'qso' repeats a QSO handed on before, and the repeat is logged; otherwise false, and the QSO
    // counts as handed on from now.
    bool isRepeat(const QsoLoggedMessage& qso);
    void clear()
    {
        m_handedOn.clear();
        m_order.clear();
    }

    struct Key {
        QString call, band, mode;
        quint64 dayOn = 0;
        quint32 msOn = 0;
        quint64 dayOff = 0;
        quint32 msOff = 0;
        bool operator==(const Key&) const = default;
    };

private:
    QSet<Key> m_handedOn;
    std::deque<Key> m_order; // oldest first
};

size_t qHash(const QsoRepeats::Key& key, size_t seed = 0);

} // namespace qm
