/*
 * Maps each table column to its text identifier and back through one shared list, whose order must
 * match the enumerators of CqColumn because the position is the conversion.
 */
#include "CqColumns.h"

namespace qm {

const QStringList& cqColumnIdentifiers()
{
    static const QStringList identifiers {
        QStringLiteral("Time"),
        QStringLiteral("Call"),
        QStringLiteral("Name"),
        QStringLiteral("dB"),
        QStringLiteral("Band"),
        QStringLiteral("Mode"),
        QStringLiteral("Entity"),
        QStringLiteral("CQ"),
        QStringLiteral("ITU"),
        QStringLiteral("State"),
        QStringLiteral("IOTA"),
        QStringLiteral("Grid"),
        QStringLiteral("LoTW"),
        QStringLiteral("eQSL"),
        QStringLiteral("Distance"),
        QStringLiteral("Bearing"),
    };
    return identifiers;
}

QString cqColumnIdentifier(CqColumn column)
{
    // The value must be one of the enumerators: at() has no fallback for a position outside the
    // list.
    return cqColumnIdentifiers().at(static_cast<int>(column));
}

std::optional<CqColumn> cqColumnFromIdentifier(const QString& identifier)
{
    // The match is exact and case-sensitive: "Band" gives position 4, "band" gives no column.
    const qsizetype i = cqColumnIdentifiers().indexOf(identifier);
    if (i < 0)
        return std::nullopt;
    return static_cast<CqColumn>(i);
}

} // namespace qm
