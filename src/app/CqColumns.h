#pragma once
// The sixteen columns of the CQ table. A column's identifier is also the CQ record key it shows and,
// after "Show ", the setting that decides whether it is shown.

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

enum class CqColumn {
    Time,
    Call,
    Name,
    dB,
    Band,
    Mode,
    Entity,
    CQ,
    ITU,
    State,
    IOTA,
    Grid,
    LoTW,
    eQSL,
    Distance,
    Bearing,
};

inline constexpr int kCqColumnCount = 16;

QString cqColumnIdentifier(CqColumn column);
// The identifiers in column order.
const QStringList& cqColumnIdentifiers();
std::optional<CqColumn> cqColumnFromIdentifier(const QString& identifier);

} // namespace qm
