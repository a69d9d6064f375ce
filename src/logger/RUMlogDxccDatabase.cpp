#include "RUMlogDxccDatabase.h"

#include "DxccDatabaseRows.h"


#include <exception>

namespace qm {

namespace {

using namespace DxccDatabaseRows;

std::optional<QVariantMap> entityEntry(const SQLite::Statement& row, bool exactCallsign)
{
    const auto name = text(row, "cntry");
    const auto cq = integer(row, "zone");
    const auto itu = zone(row, "itu");
    const auto adif = integer(row, "adif");
    if (!name || !cq || !itu || !adif)
        return std::nullopt;
    QVariantMap entry;
    entry.insert(QStringLiteral("Entity"), *name);
    entry.insert(QStringLiteral("DXCC"), qlonglong(*adif));
    entry.insert(QStringLiteral("CQ"), QString::number(*cq));
    if (*itu > 0)
        entry.insert(QStringLiteral("ITU"), QString::number(*itu));
    entry.insert(QStringLiteral("ExactCallsign"), exactCallsign);
    return entry;
}

// The entity rows of one entity prefix, stored under another key. Prepared once per load.
class EntityJoin {
public:
    explicit EntityJoin(SQLite::Database& db)
    {
        try {
            m_statement.emplace(db, "SELECT dxcc, cntry, zone, itu, adif FROM dxcc WHERE dxcc = ?");
        } catch (const std::exception&) {
            // no entity table: every join finds nothing
        }
    }

    void store(const QString& entity, const QString& key, bool exactCallsign, DxccTable& table)
    {
        if (!m_statement)
            return;
        try {
            m_statement->reset();
            m_statement->bind(1, entity.toStdString());
            while (m_statement->executeStep()) {
                if (auto entry = entityEntry(*m_statement, exactCallsign))
                    table.insert(key, *entry);
            }
        } catch (const std::exception&) {
        }
    }

private:
    std::optional<SQLite::Statement> m_statement;
};

} // namespace

bool RUMlogDxccDatabase::load(const QString& path, DxccTable& table)
{
    ReadSnapshot snapshot;
    if (!snapshot.open(path))
        return false;
    SQLite::Database& db = snapshot.db();

    forEachRow(db, "SELECT dxcc, cntry, zone, itu, adif FROM dxcc", [&](const SQLite::Statement& row) {
        const auto key = text(row, "dxcc");
        const auto entry = entityEntry(row, false);
        if (key && entry)
            table.insert(*key, *entry);
    });

    EntityJoin join(db);
    const auto joinRows = [&](const char* sql, const char* keyColumn, bool exactCallsign) {
        forEachRow(db, sql, [&](const SQLite::Statement& row) {
            const auto key = text(row, keyColumn);
            const auto entity = text(row, "dxcc");
            if (key && entity)
                join.store(*entity, *key, exactCallsign, table);
        });
    };
    joinRows("SELECT prefix, dxcc FROM prefix where fromdate < date('now') AND todate > date('now')", "prefix", false);
    joinRows(
        "SELECT prefix, dxcc FROM fullcalls where fromdate < date('now') AND todate > date('now')", "prefix", true);

    forEachRow(db, "SELECT area, dxcc FROM area", [&](const SQLite::Statement& row) {
        const auto area = text(row, "area");
        const auto entity = text(row, "dxcc");
        if (area && entity)
            join.store(*entity, area->section(QLatin1Char(' '), 0, 0), false, table);
    });
    return true;
}

} // namespace qm
