#include "ClublogDxccDatabase.h"

#include "DxccDatabaseRows.h"

namespace qm {

using namespace DxccDatabaseRows;

const EntityColumns ClublogDxccDatabase::entityColumns { "name", "cqz", "adif" };

bool ClublogDxccDatabase::load(const QString& path, DxccTable& table)
{
    ReadSnapshot snapshot;
    if (!snapshot.open(path))
        return false;
    SQLite::Database& db = snapshot.db();

    // Every entry ends up with the ITU zone of its entity number, so the zone is added when the entry is
    // made: the same table as a last pass over all entries, without changing each entry a second time.
    QueryPerValue<qint64, std::optional<QString>> ituOf(
        db, "SELECT itu from itu where adif = ?", [](const SQLite::Statement& row, std::optional<QString>& itu) {
            const auto zoneNumber = zone(row, "itu");
            if (zoneNumber && *zoneNumber > 0)
                itu = QString::number(*zoneNumber);
        });
    const auto withItu = [&](QVariantMap entry) {
        if (const auto itu = ituOf(entry.value(QStringLiteral("DXCC")).toLongLong()))
            entry.insert(QStringLiteral("ITU"), *itu);
        return entry;
    };

    forEachRow(db, "SELECT prefix, name, cqz, adif FROM dxcc where deleted != 1", [&](const SQLite::Statement& row) {
        const auto key = text(row, "prefix");
        const auto entry = entityEntry(row, entityColumns);
        if (key && entry)
            table.insert(*key, withItu(*entry));
    });

    // A Club Log file names a few hundred entities for tens of thousands of prefixes and call signs: the
    // join is asked once per entity number, not once per row.
    QueryPerValue<qint64, JoinedEntity> joined(db, "SELECT prefix, name, cqz, adif FROM dxcc WHERE adif = ?",
        [&](const SQLite::Statement& row, JoinedEntity& entity) {
            if (auto entry = entityEntry(row, entityColumns))
                entity.take(withItu(*entry));
        });
    const auto joinRows = [&](const char* sql, const char* keyColumn, bool exactCallsign) {
        forEachRow(db, sql, [&](const SQLite::Statement& row) {
            const auto key = text(row, keyColumn);
            const auto adif = integer(row, "adif");
            if (!key || !adif)
                return;
            const JoinedEntity entity = joined(*adif);
            if (entity.prefix)
                table.insert(*key, exactCallsign ? entity.exactCallsign : *entity.prefix);
        });
    };
    joinRows(
        "select prefix, adif from prefixes where start < datetime('now') and end > datetime('now')", "prefix", false);
    joinRows("select callsign, adif from callsigns where start < datetime('now') and end > datetime('now')", "callsign",
        true);
    return true;
}

} // namespace qm
