#pragma once
// The CQ list of one WSJT-X interface: CQ records, oldest first. Owned and changed on the GUI thread only.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace qm {

class CqList {
public:
    static constexpr int kKeep = 100;

    int size() const { return static_cast<int>(m_records.size()); }
    bool isEmpty() const { return m_records.isEmpty(); }
    const QVariantMap& at(int row) const { return m_records.at(row); }
    const QList<QVariantMap>& records() const { return m_records; }

    // Two records are equal when "Time", "dB", "Offset", "Mode", "Call" and "Grid" hold the same texts;
    // a missing key, or one whose value is no text, counts as the empty text.
    static bool sameCq(const QVariantMap& a, const QVariantMap& b);
    bool containsEqual(const QVariantMap& record) const;

    // Row of the record whose "uuid" equals 'uuid' (compared as text), or -1.
    int indexOfUuid(const QString& uuid) const;
    // The listed record with that "uuid", to merge into; nullptr once it has left the list.
    QVariantMap* findByUuid(const QString& uuid);

    void append(const QVariantMap& record) { m_records.append(record); }
    // Keeps the newest 'keep' records.
    void cutToNewest(int keep = kKeep);
    // Removes every record for which 'belongs' is true; returns how many left.
    int removeIf(const std::function<bool(const QVariantMap&)>& belongs);
    void clear() { m_records.clear(); }

private:
    QList<QVariantMap> m_records;
};

} // namespace qm
