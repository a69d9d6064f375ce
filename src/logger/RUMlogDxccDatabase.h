#pragma once
// RUMlog's DXCC database "DXCC.rsd" (SQLite), read-only.
//
// Tables read: dxcc(dxcc TEXT entity prefix, cntry TEXT, zone INT, itu INT, adif INT),
// prefix(prefix, dxcc, fromdate, todate), fullcalls(prefix, dxcc, fromdate, todate), area(area, dxcc).
// Precedence, lowest first: entity prefixes, prefixes valid today, whole call signs valid today, the
// first word of each area. Missing tables or columns give no rows; malformed rows are skipped.

#include "Logger.h"

namespace qm {

namespace DxccDatabaseRows {
struct EntityColumns;
}

class RUMlogDxccDatabase {
public:
    // False when the file can't be opened (missing included); the table is then untouched.
    static bool load(const QString& path, DxccTable& table);
    // The columns an entity row's entry is read from.
    static const DxccDatabaseRows::EntityColumns entityColumns;
};

} // namespace qm
