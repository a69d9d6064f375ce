#pragma once
// The readable rendering of records and tables written to the log ("{DXCC = 291; Entity = ...;}").

#include <QHash>
#include <QString>
#include <QVariant>

namespace qm {

QString describe(const QVariant& value);
QString describe(const QHash<QString, QVariantMap>& table);

} // namespace qm
