#pragma once
// The status keys of a CQ record: an attribute name, "Worked" or "Confirmed", then a scope
// ("", "OnBand", "OnMode", "OnBandAndMode"). Answers hold only keys whose value is true.

#include <QString>
#include <QVariantMap>

#include <array>

namespace qm {

enum class StatusAttribute { Entity, Call, CQ, ITU, State, IOTA, Grid };

// The order in which every query variant runs its attribute blocks.
inline constexpr std::array<StatusAttribute, 7> statusAttributeOrder = {
    StatusAttribute::Entity,
    StatusAttribute::Call,
    StatusAttribute::CQ,
    StatusAttribute::ITU,
    StatusAttribute::State,
    StatusAttribute::IOTA,
    StatusAttribute::Grid,
};

enum class StatusScope { Log, OnBand, OnMode, OnBandAndMode };

// "Entity", "Call", "CQ", ...
QString attributeName(StatusAttribute attribute);
// The CQ record key looked up: "DXCC" for Entity, otherwise the attribute name.
QString attributeRecordKey(StatusAttribute attribute);
// "EntityWorked" or "CallWorked": a record holding it (any value) is not asked about that attribute again.
// Empty for the other attributes.
QString attributeSkipKey(StatusAttribute attribute);

QString statusKey(StatusAttribute attribute, bool confirmed, StatusScope scope);

// The answer of Status when there is no log database or no known logging program: eight keys, all false.
QVariantMap defaultStatusAnswer();

} // namespace qm
