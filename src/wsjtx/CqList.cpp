/*
 * Keeps CQ records in a list with two hash indexes beside it, one counting records by their six
 * compared texts, the other leading from a "uuid" to a serial that gives the row. A change to
 * listed records either takes them out of the indexes while they still hold their old values, or
 * rebuilds both indexes afterwards. Appends and removals are announced to the observer before and
 * after, a merge only after, once the indexes agree with the records again.
 */
#include "CqList.h"

#include <algorithm>
#include <vector>

namespace qm {

namespace {

const QString kUuid = QStringLiteral("uuid");
const std::array<QString, 6> kDuplicateKeys = { QStringLiteral("Time"), QStringLiteral("dB"), QStringLiteral("Offset"),
    QStringLiteral("Mode"), QStringLiteral("Call"), QStringLiteral("Grid") };

QString textOf(const QVariantMap& record, const QString& key)
{
    const auto it = record.constFind(key);
    return it != record.cend() && it->typeId() == QMetaType::QString ? it->toString() : QString();
}

// Whether merging 'values' can move a record in either index.
bool touchesIndexedKeys(const QVariantMap& values)
{
    if (values.contains(kUuid))
        return true;
    for (const QString& key : kDuplicateKeys)
        if (values.contains(key))
            return true;
    return false;
}

} // namespace

CqList::~CqList()
{
    if (m_observer)
        m_observer->cqListDestroyed();
}

CqList::DuplicateKey CqList::duplicateKey(const QVariantMap& record)
{
    DuplicateKey key;
    for (std::size_t i = 0; i < kDuplicateKeys.size(); ++i)
        key.texts[i] = textOf(record, kDuplicateKeys[i]);
    return key;
}

QString CqList::uuidKey(const QVariantMap& record)
{
    return record.value(kUuid).toString();
}

bool CqList::sameCq(const QVariantMap& a, const QVariantMap& b)
{
    return duplicateKey(a) == duplicateKey(b);
}

bool CqList::containsEqual(const QVariantMap& record) const
{
    return m_duplicates.contains(duplicateKey(record));
}

int CqList::indexOfUuid(const QString& uuid) const
{
    const auto it = m_serialByUuid.constFind(uuid);
    return it == m_serialByUuid.cend() ? -1 : static_cast<int>(*it - m_firstSerial);
}

const QVariantMap* CqList::findByUuid(const QString& uuid) const
{
    const int row = indexOfUuid(uuid);
    return row < 0 ? nullptr : &m_records.at(row);
}

bool CqList::merge(const QString& uuid, const QVariantMap& values)
{
    const int row = indexOfUuid(uuid);
    if (row < 0)
        return false;
    // The index entries are found from the record's own values, so they must go before those are
    // overwritten and come back after. Other merges leave both indexes alone.
    const bool moves = touchesIndexedKeys(values);
    if (moves)
        unindex(row);
    QVariantMap& record = m_records[row];
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.insert(it.key(), it.value());
    if (moves)
        index(row);
    if (m_observer)
        m_observer->cqRowChanged(row);
    return true;
}

void CqList::append(const QVariantMap& record)
{
    const int row = size();
    if (m_observer)
        m_observer->cqRowsAboutToBeAppended(row, row);
    m_records.append(record);
    index(row);
    if (m_observer)
        m_observer->cqRowsAppended();
}

void CqList::cutToNewest(int keep)
{
    // With 103 records and a 'keep' of 100 the cut is 3; a negative 'keep' counts as 0 and empties
    // the list.
    const int cut = size() - std::max(keep, 0);
    if (cut <= 0)
        return;
    if (m_observer)
        m_observer->cqRowsAboutToBeRemoved(0, cut - 1);
    // Needs the records and the old first serial still in place, so it comes before both change.
    for (int row = 0; row < cut; ++row)
        unindex(row);
    m_records.remove(0, cut);
    // After a first cut of 3, the record from row 3 is at row 0 and the first serial is 3, so its
    // stored serial 3 still holds.
    m_firstSerial += cut;
    if (m_observer)
        m_observer->cqRowsRemoved();
}

void CqList::removeRows(int first, int last)
{
    if (m_observer)
        m_observer->cqRowsAboutToBeRemoved(first, last);
    m_records.remove(first, last - first + 1);
    // Rows behind a gap move up, which the stored serials can't follow, so both indexes are made
    // anew.
    reindexAll();
    if (m_observer)
        m_observer->cqRowsRemoved();
}

int CqList::removeIf(const std::function<bool(const QVariantMap&)>& belongs)
{
    // Each record is asked once, before anything moves.
    std::vector<bool> leaving(m_records.size());
    for (int row = 0; row < size(); ++row)
        leaving[row] = belongs(m_records.at(row));
    int removed = 0;
    // From the newest end, a removal leaves the lower rows where 'leaving' has them. With rows 1,
    // 2 and 4 of five leaving, 4 goes first, then 1 and 2 together.
    for (int last = size() - 1; last >= 0; --last) {
        if (!leaving[last])
            continue;
        int first = last;
        while (first > 0 && leaving[first - 1])
            --first;
        removeRows(first, last);
        removed += last - first + 1;
        last = first;
    }
    return removed;
}

void CqList::clear()
{
    if (!isEmpty())
        removeRows(0, size() - 1);
}

void CqList::index(int row)
{
    const QVariantMap& record = m_records.at(row);
    ++m_duplicates[duplicateKey(record)];
    // Of two records with one "uuid" the newer is the one found, as a search from the end would find it.
    const qint64 serial = serialOf(row);
    const QString uuid = uuidKey(record);
    // merge() can index an older row again, so the greater serial must win, not the latest call.
    const auto listed = m_serialByUuid.find(uuid);
    if (listed == m_serialByUuid.end())
        m_serialByUuid.insert(uuid, serial);
    else if (*listed < serial)
        *listed = serial;
}

void CqList::unindex(int row)
{
    const QVariantMap& record = m_records.at(row);
    const auto duplicate = m_duplicates.find(duplicateKey(record));
    if (duplicate != m_duplicates.end() && --*duplicate <= 0)
        m_duplicates.erase(duplicate);
    const auto uuid = m_serialByUuid.find(uuidKey(record));
    // An older record with the same "uuid" must not take the newer one's entry along.
    if (uuid != m_serialByUuid.end() && *uuid == serialOf(row))
        m_serialByUuid.erase(uuid);
}

void CqList::reindexAll()
{
    m_serialByUuid.clear();
    m_duplicates.clear();
    m_firstSerial = 0;
    for (int row = 0; row < size(); ++row)
        index(row);
}

} // namespace qm
