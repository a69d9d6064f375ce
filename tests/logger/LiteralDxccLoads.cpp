/*
 * Builds the expected DXCC tables of two logging programs straight from their SQLite files. Each
 * load first stores the entity rows under their own prefixes, then adds rows of the other tables
 * by looking up the entity each one names. All of these steps write into one table by insertion,
 * so a later step replaces an earlier entry with the same key and the order of the steps sets the
 * precedence. The second load ends with a pass over the finished table that fills in ITU zones.
 */
#include "LiteralDxccLoads.h"

#include "logger/ClublogDxccDatabase.h"
#include "logger/DxccDatabaseRows.h"
#include "logger/RUMlogDxccDatabase.h"

namespace qm::test {

namespace {

using namespace DxccDatabaseRows;

// The entity entry the loader makes of a row, under a whole call sign when 'exact'.
std::optional<QVariantMap> entry(std::optional<QVariantMap> entry, bool exact)
{
    if (entry && exact)
        entry->insert(QStringLiteral("ExactCallsign"), true);
    return entry;
}

std::optional<QVariantMap> rumlogEntry(const SQLite::Statement& row, bool exact)
{
    return entry(entityEntry(row, RUMlogDxccDatabase::entityColumns), exact);
}

std::optional<QVariantMap> clublogEntry(const SQLite::Statement& row, bool exact)
{
    return entry(entityEntry(row, ClublogDxccDatabase::entityColumns), exact);
}

// One statement prepared for this one run; a failing one yields no (further) rows.
template <typename Bind, typename Each> void runOnce(SQLite::Database& db, const char* sql, Bind bind, Each each)
{
    // Preparing, binding and stepping share this block, so rows handed to 'each' before a failure
    // keep their effect. A nested run catches its own exceptions, so a failing lookup for one row
    // does not end the outer loop.
    try {
        SQLite::Statement query(db, sql);
        bind(query);
        while (query.executeStep())
            each(query);
    } catch (const std::exception&) {
    }
}

} // namespace

DxccTable literalRUMlogDxccLoad(const QString& path)
{
    DxccTable table;
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    const auto noBinding = [](SQLite::Statement&) {};
    runOnce(db, "SELECT dxcc, cntry, zone, itu, adif FROM dxcc", noBinding, [&](const SQLite::Statement& row) {
        const auto key = text(row, "dxcc");
        const auto entry = rumlogEntry(row, false);
        if (key && entry)
            table.insert(*key, *entry);
    });
    // The key comes from the joining row and the data from the entity row. An entity without a row
    // in dxcc stores nothing, and an earlier entry under that key then stays.
    const auto joinAndStore = [&](const QString& entity, const QString& key, bool exact) {
        runOnce(
            db, "SELECT dxcc, cntry, zone, itu, adif FROM dxcc WHERE dxcc = ?",
            [&](SQLite::Statement& q) { q.bind(1, entity.toStdString()); },
            [&](const SQLite::Statement& row) {
                if (const auto entry = rumlogEntry(row, exact))
                    table.insert(key, *entry);
            });
    };
    const auto joinRows = [&](const char* sql, bool exact) {
        runOnce(db, sql, noBinding, [&](const SQLite::Statement& row) {
            const auto key = text(row, "prefix");
            const auto entity = text(row, "dxcc");
            if (key && entity)
                joinAndStore(*entity, *key, exact);
        });
    };
    // Both bounds are strict, so a row that starts or ends today is left out, as is one with a
    // NULL date. Full call signs come after prefixes and therefore win an equal key.
    joinRows("SELECT prefix, dxcc FROM prefix where fromdate < date('now') AND todate > date('now')", false);
    joinRows("SELECT prefix, dxcc FROM fullcalls where fromdate < date('now') AND todate > date('now')", true);
    runOnce(db, "SELECT area, dxcc FROM area", noBinding, [&](const SQLite::Statement& row) {
        const auto area = text(row, "area");
        const auto entity = text(row, "dxcc");
        if (area && entity) {
            // Only the part before the first space becomes the key: "AB1 CD" is stored under
            // "AB1", while an area without a space is used whole.
            const qsizetype space = area->indexOf(QLatin1Char(' '));
            joinAndStore(*entity, space < 0 ? *area : area->left(space), false);
        }
    });
    return table;
}

DxccTable literalClublogDxccLoad(const QString& path)
{
    DxccTable table;
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    const auto noBinding = [](SQLite::Statement&) {};
    // A NULL in deleted also fails this test. The lookup by adif further down has no such filter,
    // so a current prefix or call sign can still bring in a deleted entity.
    runOnce(db, "SELECT prefix, name, cqz, adif FROM dxcc where deleted != 1", noBinding,
        [&](const SQLite::Statement& row) {
            const auto key = text(row, "prefix");
            const auto entry = clublogEntry(row, false);
            if (key && entry)
                table.insert(*key, *entry);
        });
    const auto joinRows = [&](const char* sql, const char* keyColumn, bool exact) {
        runOnce(db, sql, noBinding, [&](const SQLite::Statement& row) {
            const auto key = text(row, keyColumn);
            const auto adif = integer(row, "adif");
            if (!key || !adif)
                return;
            runOnce(
                db, "SELECT prefix, name, cqz, adif FROM dxcc WHERE adif = ?",
                [&](SQLite::Statement& q) { q.bind(1, static_cast<int64_t>(*adif)); },
                [&](const SQLite::Statement& entity) {
                    if (const auto entry = clublogEntry(entity, exact))
                        table.insert(*key, *entry);
                });
        });
    };
    joinRows(
        "select prefix, adif from prefixes where start < datetime('now') and end > datetime('now')", "prefix", false);
    joinRows("select callsign, adif from callsigns where start < datetime('now') and end > datetime('now')", "callsign",
        true);
    // This has to come last, because it reads the DXCC number out of the finished entries. An
    // entry without one is looked up as 0. Zones of 0 or less change nothing, and the last
    // positive one wins.
    for (QVariantMap& entry : table) {
        runOnce(
            db, "SELECT itu from itu where adif = ?",
            [&](SQLite::Statement& q) {
                q.bind(1, static_cast<int64_t>(entry.value(QStringLiteral("DXCC")).toLongLong()));
            },
            [&](const SQLite::Statement& row) {
                const auto itu = zone(row, "itu");
                if (itu && *itu > 0)
                    entry.insert(QStringLiteral("ITU"), QString::number(*itu));
            });
    }
    return table;
}

} // namespace qm::test
