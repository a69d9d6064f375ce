#pragma once
// The QSOs handed to the logging program in this run, so that one QSO is written once. The same QSO comes
// again as a copy through another interface, as a datagram sent twice, or in a wsjtx_log.adi put back after
// it was deleted; it is the same QSO when call, band, mode, start and end agree. A later QSO with the same
// station starts and ends at other times, so it is a new one. A QSO counts as handed on from the moment its
// write begins, so that copies arriving while it runs are not written too, and it is forgotten again when
// the write failed, so that the next copy gets a chance to reach the log. Safe from any thread: the UDP
// road asks on the GUI thread and hears of failures on its QSO queue, the file road does both on a worker.

#include <QSet>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <mutex>
#include <optional>

namespace qm {

struct QsoLoggedMessage;

class QsoRepeats {
public:
    // QSOs remembered; beyond that the oldest is forgotten.
    static constexpr qsizetype kMostRemembered = 10000;

    // A QSO as far as telling it from others goes: times as Julian day and milliseconds since midnight UTC.
    struct Key {
        QString call, band, mode;
        qint64 dayOn = 0;
        qint64 msOn = 0;
        qint64 dayOff = 0;
        qint64 msOff = 0;
        bool operator==(const Key&) const = default;
    };
    static Key of(const QsoLoggedMessage& qso);
    // Of a QSO record by its ADIF fields (a wsjtx_log.adi record, or the record made of a QSO Logged
    // message); nothing when the record doesn't say when the QSO began, as then it can't be told from
    // another QSO with the station.
    static std::optional<Key> of(const QVariantMap& adifRecord);

    // True when 'qso' repeats a QSO whose write runs or reached the log, and the repeat is logged; otherwise
    // false, and the QSO counts as handed on from now.
    bool isRepeat(const Key& qso);
    // The write of 'qso' failed: the next copy of it is handed on again.
    void writeFailed(const Key& qso);
    void clear();

private:
    std::mutex m_mutex;
    QSet<Key> m_handedOn;
    std::deque<Key> m_order; // oldest first
};

size_t qHash(const QsoRepeats::Key& key, size_t seed = 0);

} // namespace qm
