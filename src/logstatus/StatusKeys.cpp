/*
 * Spells the strings that link records and answers: the key an attribute is looked up by, the key
 * that suppresses its questions, and the status keys built from attribute, confirmation and scope.
 */
#include "StatusKeys.h"

namespace qm {

QString attributeName(StatusAttribute attribute)
{
    switch (attribute) {
    case StatusAttribute::Entity:
        return QStringLiteral("Entity");
    case StatusAttribute::Call:
        return QStringLiteral("Call");
    case StatusAttribute::CQ:
        return QStringLiteral("CQ");
    case StatusAttribute::ITU:
        return QStringLiteral("ITU");
    case StatusAttribute::State:
        return QStringLiteral("State");
    case StatusAttribute::IOTA:
        return QStringLiteral("IOTA");
    case StatusAttribute::Grid:
        return QStringLiteral("Grid");
    }
    return {};
}

QString attributeRecordKey(StatusAttribute attribute)
{
    // Only Entity differs: it is read from "DXCC" but answered under keys starting with "Entity".
    return attribute == StatusAttribute::Entity ? QStringLiteral("DXCC") : attributeName(attribute);
}

QString attributeSkipKey(StatusAttribute attribute)
{
    switch (attribute) {
    case StatusAttribute::Entity:
        return QStringLiteral("EntityWorked");
    case StatusAttribute::Call:
        return QStringLiteral("CallWorked");
    // Empty means never skipped; StatusRecord::asks relies on that.
    default:
        return {};
    }
}

QString statusKey(StatusAttribute attribute, bool confirmed, StatusScope scope)
{
    // Grid, confirmed, OnBand gives "GridConfirmedOnBand"; the Log scope adds nothing, giving
    // "GridConfirmed".
    QString key = attributeName(attribute) + (confirmed ? QLatin1String("Confirmed") : QLatin1String("Worked"));
    switch (scope) {
    case StatusScope::Log:
        break;
    case StatusScope::OnBand:
        key += QLatin1String("OnBand");
        break;
    case StatusScope::OnMode:
        key += QLatin1String("OnMode");
        break;
    case StatusScope::OnBandAndMode:
        key += QLatin1String("OnBandAndMode");
        break;
    }
    return key;
}

QVariantMap defaultStatusAnswer()
{
    // Unlike a query's answer, this one holds false values. StatusRecord::asks tests presence, not
    // value, so a record that takes these keys in is no longer asked about Call or Entity.
    QVariantMap answer;
    for (const char* key : { "CallWorked", "CallConfirmed", "EntityWorked", "EntityConfirmed", "EntityWorkedOnMode",
             "EntityConfirmedOnMode", "EntityWorkedOnBandAndMode", "EntityConfirmedOnBandAndMode" })
        answer.insert(QLatin1String(key), false);
    return answer;
}

} // namespace qm
