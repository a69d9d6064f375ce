#include "CqList.h"

namespace qm {

namespace {

QString textOf(const QVariantMap& record, const QString& key)
{
    const QVariant v = record.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

} // namespace

bool CqList::sameCq(const QVariantMap& a, const QVariantMap& b)
{
    static const QString keys[] = {QStringLiteral("Time"), QStringLiteral("dB"),   QStringLiteral("Offset"),
                                   QStringLiteral("Mode"), QStringLiteral("Call"), QStringLiteral("Grid")};
    for (const QString& key : keys)
        if (textOf(a, key) != textOf(b, key))
            return false;
    return true;
}

bool CqList::containsEqual(const QVariantMap& record) const
{
    for (const QVariantMap& listed : m_records)
        if (sameCq(listed, record))
            return true;
    return false;
}

int CqList::indexOfUuid(const QString& uuid) const
{
    const QString key = QStringLiteral("uuid");
    for (int i = size() - 1; i >= 0; --i)
        if (m_records.at(i).value(key).toString() == uuid)
            return i;
    return -1;
}

QVariantMap* CqList::findByUuid(const QString& uuid)
{
    const int row = indexOfUuid(uuid);
    return row < 0 ? nullptr : &m_records[row];
}

void CqList::cutToNewest(int keep)
{
    if (size() > keep)
        m_records.remove(0, size() - keep);
}

int CqList::removeIf(const std::function<bool(const QVariantMap&)>& belongs)
{
    return static_cast<int>(m_records.removeIf(belongs));
}

} // namespace qm
