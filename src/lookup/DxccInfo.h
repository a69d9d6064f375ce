#pragma once
// The DXCC entry of a call sign, searched in the DXCC table of the logging program. The table is
// shared with its Logger and never changed, so any number of threads may ask at once.

#include "lookup/DxccTable.h"

#include <QString>
#include <QVariantMap>

namespace qm {

class DxccInfo {
public:
    // Keeps (shares) the table and traces it.
    explicit DxccInfo(const DxccTable& table);

    // The entry for the whole call sign, else for the longest leading part of its reduced form, else
    // a new default entry ("Entity" empty, "DXCC" 0, "ExactCallsign" false). Never empty.
    QVariantMap DxccData(const QString& call) const;

    // The text under which the entity of a call sign written with "/" parts is searched: W1AW/4 gives
    // W4AW, DL/W1AW/P gives DL0, W1AW/VE3 gives VE3. Possibly empty.
    static QString callPrefix(const QString& call);

    const DxccTable& plistData() const { return m_plistData; }

private:
    DxccTable m_plistData;
};

} // namespace qm
