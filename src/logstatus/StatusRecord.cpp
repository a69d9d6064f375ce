/*
 * Decides which attributes of a CQ record can be asked about and in what form their values are
 * bound. An attribute needs its record key, no skip key and a value of the expected type;
 * otherwise it is left out without an error.
 */
#include "StatusRecord.h"

namespace qm {

namespace {

std::optional<qlonglong> wholeNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        // A value above the signed range turns negative in the conversion, hence the sign test
        // besides 'ok'.
        return ok && n >= 0 ? std::optional<qlonglong>(n) : std::nullopt;
    }
    // Text and floating-point values are refused, so a DXCC held as "230" isn't asked about.
    default:
        return std::nullopt;
    }
}

} // namespace

bool StatusRecord::asks(StatusAttribute attribute) const
{
    if (!m_record.contains(attributeRecordKey(attribute)))
        return false;
    const QString skip = attributeSkipKey(attribute);
    return skip.isEmpty() || !m_record.contains(skip);
}

std::optional<QVariant> StatusRecord::parameter(StatusAttribute attribute) const
{
    const QString key = attributeRecordKey(attribute);
    if (attribute == StatusAttribute::Entity) {
        const auto number = wholeNumber(m_record.value(key));
        return number ? std::optional<QVariant>(QVariant(*number)) : std::nullopt;
    }
    const auto value = text(key);
    if (!value)
        return std::nullopt;
    // "JO31" becomes "JO31%", which finds JO31 as well as JO31AB.
    if (attribute == StatusAttribute::Grid)
        return QVariant(*value + QLatin1Char('%'));
    return QVariant(*value);
}

QList<AskedAttribute> StatusRecord::askedAttributes() const
{
    QList<AskedAttribute> asked;
    // The fixed order makes equal records yield their questions in the same sequence.
    for (StatusAttribute attribute : statusAttributeOrder) {
        if (!asks(attribute))
            continue;
        if (const auto value = parameter(attribute))
            asked.append({ attribute, *value });
    }
    return asked;
}

std::optional<QString> StatusRecord::text(const QString& key) const
{
    const auto it = m_record.constFind(key);
    // No conversion: a number under a text key counts as absent.
    if (it == m_record.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

} // namespace qm
