#include "ClublogDxccDatabase.h"

#include "DxccDatabaseRows.h"


#include <exception>

namespace qm {

namespace {

using namespace DxccDatabaseRows;

std::optional<QVariantMap> entityEntry(const SQLite::Statement& row, bool exactCallsign)
{
    const auto name = text(row, "name");
    const auto cq = integer(row, "cqz");
    const auto adif = integer(row, "adif");
    if (!name || !cq || !adif)
        return std::nullopt;
    QVariantMap entry;
    entry.insert(QStringLiteral("Entity"), *name);
    entry.insert(QStringLiteral("DXCC"), qlonglong(*adif));
    entry.insert(QStringLiteral("CQ"), QString::number(*cq));
    entry.insert(QStringLiteral("ExactCallsign"), exactCallsign);
    return entry;
}

// A statement prepared once per load and run again for every bound entity number.
class Reused {
public:
    Reused(SQLite::Database& db, const char* sql)
    {
        try {
            m_statement.emplace(db, sql);
        } catch (const std::exception&) {
            // the table is missing: every run finds nothing
        }
    }

    template <typename Each> void run(qint64 adif, Each each)
    {
        if (!m_statement)
            return;
        try {
            m_statement->reset();
            m_statement->bind(1, static_cast<int64_t>(adif));
            while (m_statement->executeStep())
                each(*m_statement);
        } catch (const std::exception&) {
        }
    }

private:
    std::optional<SQLite::Statement> m_statement;
};

} // namespace

bool ClublogDxccDatabase::load(const QString& path, DxccTable& table)
{
    ReadSnapshot snapshot;
    if (!snapshot.open(path))
        return false;
    SQLite::Database& db = snapshot.db();

    forEachRow(db, "SELECT prefix, name, cqz, adif FROM dxcc where deleted != 1", [&](const SQLite::Statement& row) {
        const auto key = text(row, "prefix");
        const auto entry = entityEntry(row, false);
        if (key && entry)
            table.insert(*key, *entry);
    });

    Reused join(db, "SELECT prefix, name, cqz, adif FROM dxcc WHERE adif = ?");
    const auto joinRows = [&](const char* sql, const char* keyColumn, bool exactCallsign) {
        forEachRow(db, sql, [&](const SQLite::Statement& row) {
            const auto key = text(row, keyColumn);
            const auto adif = integer(row, "adif");
            if (!key || !adif)
                return;
            join.run(*adif, [&](const SQLite::Statement& entity) {
                if (auto entry = entityEntry(entity, exactCallsign))
                    table.insert(*key, *entry);
            });
        });
    };
    joinRows(
        "select prefix, adif from prefixes where start < datetime('now') and end > datetime('now')", "prefix", false);
    joinRows("select callsign, adif from callsigns where start < datetime('now') and end > datetime('now')", "callsign",
        true);

    Reused ituOf(db, "SELECT itu from itu where adif = ?");
    for (QVariantMap& entry : table) {
        ituOf.run(entry.value(QStringLiteral("DXCC")).toLongLong(), [&](const SQLite::Statement& row) {
            const auto itu = zone(row, "itu");
            if (itu && *itu > 0)
                entry.insert(QStringLiteral("ITU"), QString::number(*itu));
        });
    }
    return true;
}

} // namespace qm
