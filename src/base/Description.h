#pragma once
// The one-line text form in which records, answers and tables are written to the log:
// "{Band = 20M; Call = K1ABC; DXCC = 291}". A Boolean reads 1 or 0, a list "(a, b)", and a dictionary
// inside a value is described the same way.

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace qm {

QString describe(const QVariant& value);
QString describe(const QVariantMap& map);
// Sorted by key, so that the same table always reads the same.
QString describe(const QHash<QString, QVariantMap>& table);

} // namespace qm
