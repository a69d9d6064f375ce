/*
 * Copies entities, prefixes, whole call signs and areas into the caller's table, in an order that
 * gives later sources precedence. The first query builds each entry from the entity's own row. The
 * other tables name only the entity, so their rows go through a shared step that looks up its
 * entry and stores it under the row's key. All queries use the connection of one read snapshot.
 */
#include "RUMlogDxccDatabase.h"

#include "DxccDatabaseRows.h"

namespace qm {

using namespace DxccDatabaseRows;

const EntityColumns RUMlogDxccDatabase::entityColumns { "cntry", "zone", "adif", "itu" };

bool RUMlogDxccDatabase::load(const QString& path, DxccTable& table)
{
    ReadSnapshot snapshot;
    if (!snapshot.open(path))
        return false;
    SQLite::Database& db = snapshot.db();

    forEachRow(db, "SELECT dxcc, cntry, zone, itu, adif FROM dxcc", [&](const SQLite::Statement& row) {
        const auto key = text(row, "dxcc");
        const auto entry = entityEntry(row, entityColumns);
        if (key && entry)
            table.insert(*key, *entry);
    });

    // Prefixes, call signs and areas name a few hundred entities between them: the join is asked once
    // per entity text, not once per row.
    QueryPerValue<QString, JoinedEntity> joined(db, "SELECT dxcc, cntry, zone, itu, adif FROM dxcc WHERE dxcc = ?",
        [](const SQLite::Statement& row, JoinedEntity& entity) {
            if (auto entry = entityEntry(row, entityColumns))
                entity.take(std::move(*entry));
        });
    const auto store = [&](const QString& entity, const QString& key, bool exactCallsign) {
        const JoinedEntity joinedEntity = joined(entity);
        // An entity text for which the join left no prefix entry stores nothing under the key.
        if (joinedEntity.prefix)
            table.insert(key, exactCallsign ? joinedEntity.exactCallsign : *joinedEntity.prefix);
    };
    const auto joinRows = [&](const char* sql, const char* keyColumn, bool exactCallsign) {
        forEachRow(db, sql, [&](const SQLite::Statement& row) {
            const auto key = text(row, keyColumn);
            const auto entity = text(row, "dxcc");
            if (key && entity)
                store(*entity, *key, exactCallsign);
        });
    };
    // date('now') is the current UTC day, and both comparisons are strict: a row whose fromdate or
    // todate equals that day is left out, as is one with a NULL date.
    joinRows("SELECT prefix, dxcc FROM prefix where fromdate < date('now') AND todate > date('now')", "prefix", false);
    joinRows(
        "SELECT prefix, dxcc FROM fullcalls where fromdate < date('now') AND todate > date('now')", "prefix", true);

    forEachRow(db, "SELECT area, dxcc FROM area", [&](const SQLite::Statement& row) {
        const auto area = text(row, "area");
        const auto entity = text(row, "dxcc");
        // An area such as "KH6 Hawaii" is stored under "KH6".
        if (area && entity)
            store(*entity, area->section(QLatin1Char(' '), 0, 0), false);
    });
    return true;
}

} // namespace qm
