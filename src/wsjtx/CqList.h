#pragma once
// The CQ list of one WSJT-X interface: CQ records, oldest first. Owned and changed on the GUI thread only.
//
// Two indexes keep the look-ups of every datagram off the records: the duplicate test and the search by
// "uuid" are hash look-ups, not scans that read six keys of every listed record. So that the indexes stay
// true, a listed record changes only through merge().
//
// The list tells one observer (the table) of every change, before and after it: rows appended, rows
// removed, one record changed. So the table follows change by change instead of reading the whole list
// again, and keeps what the operator selected.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <array>
#include <functional>

namespace qm {

// Calls come from the list's own changes, on the GUI thread. Between an "about to" call and the one that
// follows it the list is as it was before the change; at every other call it is as it is after.
class CqListObserver {
public:
    // Rows 'first' to 'last' (newest last) are about to be appended at the end / have been.
    virtual void cqRowsAboutToBeAppended(int first, int last) = 0;
    virtual void cqRowsAppended() = 0;
    // Rows 'first' to 'last' are about to be removed / have been.
    virtual void cqRowsAboutToBeRemoved(int first, int last) = 0;
    virtual void cqRowsRemoved() = 0;
    // The record at 'row' was changed by a merge.
    virtual void cqRowChanged(int row) = 0;
    // The list is going; nothing more comes from it.
    virtual void cqListDestroyed() = 0;

protected:
    ~CqListObserver() = default;
};

class CqList {
public:
    static constexpr int kKeep = 100;

    CqList() = default;
    ~CqList();
    CqList(const CqList&) = delete;
    CqList& operator=(const CqList&) = delete;

    // The one observer; null for none. Observing changes nothing of the list, so a reader that holds the list
    // as const may observe it.
    void setObserver(CqListObserver* observer) const { m_observer = observer; }
    CqListObserver* observer() const { return m_observer; }

    int size() const { return static_cast<int>(m_records.size()); }
    bool isEmpty() const { return m_records.isEmpty(); }
    const QVariantMap& at(int row) const { return m_records.at(row); }
    const QList<QVariantMap>& records() const { return m_records; }
    // Two records are equal when "Time", "dB", "Offset", "Mode", "Call" and "Grid" hold the same texts;
    // a missing key, or one whose value is no text, counts as the empty text.
    static bool sameCq(const QVariantMap& a, const QVariantMap& b);
    bool containsEqual(const QVariantMap& record) const;

    // The text of a record's "uuid" that the look-ups by "uuid" compare.
    static QString uuidKey(const QVariantMap& record);
    // Row of the newest record whose "uuid" equals 'uuid' (compared as text), or -1.
    int indexOfUuid(const QString& uuid) const;
    // The listed record with that "uuid"; nullptr once it has left the list. Valid until the list changes.
    const QVariantMap* findByUuid(const QString& uuid) const;
    // Copies every key of 'values' into the listed record with that "uuid", replacing what it held; false
    // (and nothing changed) once the record has left the list.
    bool merge(const QString& uuid, const QVariantMap& values);

    void append(const QVariantMap& record);
    // Keeps the newest 'keep' records.
    void cutToNewest(int keep = kKeep);
    // Removes every record for which 'belongs' is true; returns how many left. Neighbouring rows leave
    // together, the runs from the newest end on.
    int removeIf(const std::function<bool(const QVariantMap&)>& belongs);
    void clear();

private:
    // The six texts that the duplicate test compares.
    struct DuplicateKey {
        std::array<QString, 6> texts;
        bool operator==(const DuplicateKey& other) const { return texts == other.texts; }
    };
    friend size_t qHash(const DuplicateKey& key, size_t seed)
    {
        return qHashRange(key.texts.begin(), key.texts.end(), seed);
    }

    static DuplicateKey duplicateKey(const QVariantMap& record);
    // Rows are serials counted from m_firstSerial, so that cutting the oldest records moves no index entry.
    qint64 serialOf(int row) const { return m_firstSerial + row; }
    void index(int row);
    void unindex(int row);
    void reindexAll();
    // Removes rows 'first' to 'last' and makes the indexes again, telling the observer.
    void removeRows(int first, int last);

    QList<QVariantMap> m_records;
    mutable CqListObserver* m_observer = nullptr;
    qint64 m_firstSerial = 0;
    QHash<QString, qint64> m_serialByUuid;
    // How many listed records have each key (the intake lists no two equal ones, but append() allows it).
    QHash<DuplicateKey, int> m_duplicates;
};

} // namespace qm
