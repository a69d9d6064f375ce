#pragma once
// The Club Log DXCC database "ClublogDXCC.db" (SQLite) inside the RUMlogNG bundle, read-only.
//
// Tables read: dxcc(prefix TEXT, name TEXT, cqz INT, adif INT, deleted), prefixes(prefix, adif, start,
// end), callsigns(callsign, adif, start, end), itu(itu INT, adif INT). Precedence, lowest first: entity
// prefixes of entities not deleted, prefixes valid now, whole call signs valid now; then every entry
// gets the ITU zone of its entity. Missing tables or columns give no rows; malformed rows are skipped.

#include "Logger.h"

namespace qm {

namespace DxccDatabaseRows {
struct EntityColumns;
}

class ClublogDxccDatabase {
public:
    // False when the file can't be opened (missing included); the table is then untouched.
    static bool load(const QString& path, DxccTable& table);
    // The columns an entity row's entry is read from.
    static const DxccDatabaseRows::EntityColumns entityColumns;
};

} // namespace qm
