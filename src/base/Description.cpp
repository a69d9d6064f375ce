/*
 * Renders variants, maps and tables of maps as one line of text. The overloads call each other: a
 * map describes each of its values, and a value that is itself a map or a list leads back into
 * them, so nesting of any depth is followed.
 */
#include "Description.h"

#include <QStringList>

#include <algorithm>

namespace qm {

namespace {

QString braced(const QStringList& entries)
{
    return QLatin1Char('{') + entries.join(QLatin1String("; ")) + QLatin1Char('}');
}

QString entry(const QString& key, const QString& description)
{
    return key + QLatin1String(" = ") + description;
}

} // namespace

QString describe(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList items;
        // Items are described recursively, so a list holding true and "a" reads "(1, a)".
        for (const QVariant& item : value.toList())
            items.append(describe(item));
        return QLatin1Char('(') + items.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    case QMetaType::QVariantMap:
        return describe(value.toMap());
    default:
        // An invalid variant ends up here too and gives an empty text, so its entry reads "Key =
        // ".
        return value.toString();
    }
}

QString describe(const QVariantMap& map)
{
    QStringList entries;
    entries.reserve(map.size());
    // QVariantMap iterates in ascending key order, so no sort is needed here.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        entries.append(entry(it.key(), describe(it.value())));
    return braced(entries);
}

QString describe(const QHash<QString, QVariantMap>& table)
{
    QStringList keys = table.keys();
    std::sort(keys.begin(), keys.end());
    QStringList entries;
    entries.reserve(keys.size());
    for (const QString& key : keys)
        entries.append(entry(key, describe(table.value(key))));
    return braced(entries);
}

} // namespace qm
