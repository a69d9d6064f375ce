#include "CqList.h"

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
    ++m_revision;
    const bool moves = touchesIndexedKeys(values);
    if (moves)
        unindex(row);
    QVariantMap& record = m_records[row];
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.insert(it.key(), it.value());
    if (moves)
        index(row);
    return true;
}

void CqList::append(const QVariantMap& record)
{
    ++m_revision;
    m_records.append(record);
    index(size() - 1);
}

void CqList::cutToNewest(int keep)
{
    const int cut = size() - keep;
    if (cut <= 0)
        return;
    ++m_revision;
    for (int row = 0; row < cut; ++row)
        unindex(row);
    m_records.remove(0, cut);
    m_firstSerial += cut;
}

int CqList::removeIf(const std::function<bool(const QVariantMap&)>& belongs)
{
    const auto removed = static_cast<int>(m_records.removeIf(belongs));
    if (removed > 0) {
        ++m_revision;
        reindexAll();
    }
    return removed;
}

void CqList::clear()
{
    ++m_revision;
    m_records.clear();
    m_serialByUuid.clear();
    m_duplicates.clear();
}

void CqList::index(int row)
{
    const QVariantMap& record = m_records.at(row);
    ++m_duplicates[duplicateKey(record)];
    // Of two records with one "uuid" the newer is the one found, as a search from the end would find it.
    const qint64 serial = serialOf(row);
    const QString uuid = uuidKey(record);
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
