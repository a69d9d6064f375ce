#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace qm {

// A DXCC entry: "Entity" (text), "DXCC" (integer), "CQ", "ITU" (texts), "ExactCallsign" (Boolean, always
// present). The table maps a prefix or one whole call sign to its entry.
using DxccTable = QHash<QString, QVariantMap>;

} // namespace qm
