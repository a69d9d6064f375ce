#pragma once
// Property lists (XML and binary) to and from Qt values. Kinds map as: string ↔ QString, integer ↔
// qlonglong, real ↔ double, Boolean ↔ bool, data ↔ QByteArray, date ↔ QDateTime (UTC), array ↔
// QVariantList, dictionary ↔ QVariantMap. Reading never trusts its input: damaged data gives no value.

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace qm::PropertyList {

// XML or binary, told apart by the data's own header.
std::optional<QVariant> read(const QByteArray& data);
// XML form; values of other kinds are written as their text.
QByteArray toXml(const QVariant& value);
QByteArray toBinary(const QVariant& value);

} // namespace qm::PropertyList
