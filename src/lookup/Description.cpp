/*
 * Renders a variant as text by recursion: describe hands a map to describeMap, which calls
 * describe again for each value, so nested maps and lists are written out in full. The table
 * overload does the same for a hash of maps.
 */
#include "lookup/Description.h"

#include <QStringList>

#include <algorithm>

namespace qm {

namespace {

QString describeMap(const QVariantMap& map)
{
    QStringList parts;
    // A QVariantMap iterates in key order, so nothing needs sorting here; an empty map gives "{}".
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts.append(it.key() + QStringLiteral(" = ") + describe(it.value()) + QLatin1Char(';'));
    return QStringLiteral("{") + parts.join(QLatin1Char(' ')) + QStringLiteral("}");
}

} // namespace

QString describe(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return describeMap(value.toMap());
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& item : value.toList())
            parts.append(describe(item));
        return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // A value that has no text form, such as an invalid variant, gives the empty text.
    default:
        return value.toString();
    }
}

QString describe(const QHash<QString, QVariantMap>& table)
{
    // Sorted, so that the same table always reads the same.
    QStringList keys = table.keys();
    std::sort(keys.begin(), keys.end());
    QStringList parts;
    for (const QString& key : keys)
        parts.append(key + QStringLiteral(" = ") + describeMap(table.value(key)) + QLatin1Char(';'));
    return QStringLiteral("{") + parts.join(QLatin1Char(' ')) + QStringLiteral("}");
}

} // namespace qm
