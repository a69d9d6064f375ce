// Generated DXCC databases: the loaders give exactly the table of the per-row queries kept in
// LiteralDxccLoads. The generators make the cases the join and the ITU pass must keep: several entity rows
// per entity, deleted entities, entities named but missing, no or several ITU rows, rows of the wrong
// storage class, and validity windows at their edges (today, a minute either side, NULL, text forms).

#include "LiteralDxccLoads.h"
#include "LoggerFixtures.h"

#include "logger/ClublogDxccDatabase.h"
#include "logger/RUMlogDxccDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace qm;
using namespace qm::test;

namespace {

class Values {
public:
    explicit Values(unsigned seed)
        : m_rng(seed)
    {
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
    // One SQL expression of the pool.
    QString pick(std::initializer_list<const char*> pool)
    {
        return QString::fromUtf8(*(pool.begin() + below(int(pool.size()))));
    }
    QString text(const QString& value) { return QLatin1Char('\'') + value + QLatin1Char('\''); }
    // A key text from a small pool, so that keys repeat within and across tables.
    QString key()
    {
        return text(pick(
            { "K", "DL", "dl", "VP8", "3Y", "Y2", "JA", "W", "KL7", "KH6", "W1AW", "DL0ABC", "3Y0X", "", "VK9X" }));
    }
    // Mostly a whole number, sometimes NULL, text or real.
    QString number(int from, int to)
    {
        if (chance(0.08))
            return pick({ "NULL", "'7'", "7.0", "'x'", "X'07'" });
        return QString::number(from + below(to - from + 1));
    }

private:
    std::mt19937 m_rng;
};

QString rows(int count, const std::function<QString()>& row)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QLatin1Char('(') + row() + QLatin1Char(')');
    return list.join(QLatin1Char(','));
}

// Only the schemas differ between these: declared column types and indexes change both the comparisons
// of the joins (affinity, collation) and the order in which they give several rows of one entity.
struct Schema {
    const char* name;
    const char* sql;
};

const Schema clublogSchemas[] = {
    { "declared types",
        "CREATE TABLE dxcc (prefix TEXT, name TEXT, cqz INTEGER, adif INTEGER, deleted INTEGER);"
        "CREATE TABLE prefixes (prefix TEXT, adif INTEGER, start TEXT, end TEXT);"
        "CREATE TABLE callsigns (callsign TEXT, adif INTEGER, start TEXT, end TEXT);"
        "CREATE TABLE itu (itu INTEGER, adif INTEGER);" },
    { "untyped, indexed in another order",
        "CREATE TABLE dxcc (prefix, name, cqz, adif, deleted);"
        "CREATE TABLE prefixes (prefix, adif, start, end);"
        "CREATE TABLE callsigns (callsign, adif, start, end);"
        "CREATE TABLE itu (itu, adif);"
        "CREATE INDEX dxcc_adif ON dxcc (adif, name DESC);"
        "CREATE INDEX itu_adif ON itu (adif, itu);"
        "CREATE INDEX prefixes_end ON prefixes (end);" },
    { "text entity numbers",
        "CREATE TABLE dxcc (prefix TEXT, name TEXT, cqz INTEGER, adif NUMERIC, deleted TEXT);"
        "CREATE TABLE prefixes (prefix TEXT, adif NUMERIC, start TEXT, end TEXT);"
        "CREATE TABLE callsigns (callsign TEXT, adif INTEGER, start TEXT, end TEXT);"
        "CREATE TABLE itu (itu INTEGER, adif TEXT);" },
};

const Schema rumlogSchemas[] = {
    { "declared types",
        "CREATE TABLE dxcc (dxcc TEXT, cntry TEXT, zone INTEGER, itu INTEGER, adif INTEGER);"
        "CREATE TABLE prefix (prefix TEXT, dxcc TEXT, fromdate TEXT, todate TEXT);"
        "CREATE TABLE fullcalls (prefix TEXT, dxcc TEXT, fromdate TEXT, todate TEXT);"
        "CREATE TABLE area (area TEXT, dxcc TEXT);" },
    { "case-blind entity prefixes, indexed in another order",
        "CREATE TABLE dxcc (dxcc TEXT COLLATE NOCASE, cntry, zone, itu, adif);"
        "CREATE TABLE prefix (prefix, dxcc, fromdate, todate);"
        "CREATE TABLE fullcalls (prefix, dxcc, fromdate, todate);"
        "CREATE TABLE area (area, dxcc);"
        "CREATE INDEX dxcc_dxcc ON dxcc (dxcc, cntry DESC);" },
};

// Edges of "start < datetime('now') and end > datetime('now')". Nothing lies within seconds of the moment
// of the load: the two loads compared run a little apart.
QString clublogStart(Values& v)
{
    return v.pick({ "'1990-01-01 00:00:00'", "datetime('now', '-1 minute')", "datetime('now', '+1 minute')",
        "date('now')", "datetime('now', '-1 day')", "NULL", "''", "'2999-12-31 23:59:59'", "0" });
}
QString clublogEnd(Values& v)
{
    return v.pick({ "'2999-12-31 23:59:59'", "datetime('now', '+1 minute')", "datetime('now', '-1 minute')",
        "datetime('now')", "date('now')", "date('now', '+1 day')", "NULL", "'9'", "99999" });
}
// Edges of "fromdate < date('now') AND todate > date('now')".
QString rumlogFrom(Values& v)
{
    return v.pick({ "'1990-01-01'", "date('now')", "date('now', '-1 day')", "date('now', '+1 day')",
        "datetime('now', '-1 day')", "NULL", "''" });
}
QString rumlogTo(Values& v)
{
    return v.pick({ "'2999-12-31'", "date('now')", "date('now', '+1 day')", "date('now', '-1 day')", "datetime('now')",
        "NULL", "'9'" });
}

QString clublogData(Values& v)
{
    const QString entities = rows(40, [&] {
        return QStringList { v.key(),
            v.chance(0.05) ? QStringLiteral("NULL") : v.text(QStringLiteral("ENTITY %1").arg(v.below(30))),
            v.number(0, 40), v.number(1, 15), v.pick({ "0", "1", "NULL", "2", "'1'", "'yes'" }) }
            .join(',');
    });
    const auto windowed = [&](int count) {
        return rows(count, [&] {
            return QStringList { v.key(), v.number(1, 20), clublogStart(v), clublogEnd(v) }.join(',');
        });
    };
    QString sql = QStringLiteral("INSERT INTO dxcc VALUES ") + entities
        + QStringLiteral(";INSERT INTO prefixes VALUES ") + windowed(300)
        + QStringLiteral(";INSERT INTO callsigns VALUES ") + windowed(150) + QLatin1Char(';');
    // Some entities have no ITU row, some several, holding zones that count and zones that don't.
    for (int adif = 1; adif <= 15; ++adif)
        for (int n = v.below(4) - 1; n > 0; --n)
            sql += QStringLiteral("INSERT INTO itu VALUES (%1, %2);")
                       .arg(v.pick({ "0", "-3", "NULL", "'x'", "5", "28", "75", "8" }),
                           v.chance(0.05) ? QStringLiteral("'%1'").arg(adif) : QString::number(adif));
    return sql;
}

QString rumlogData(Values& v)
{
    const QString entities = rows(40, [&] {
        return QStringList { v.key(),
            v.chance(0.05) ? QStringLiteral("NULL") : v.text(QStringLiteral("Entity %1").arg(v.below(30))),
            v.number(0, 40), v.chance(0.3) ? v.pick({ "0", "-1", "NULL", "'x'" }) : v.number(1, 90), v.number(1, 400) }
            .join(',');
    });
    const auto windowed = [&](int count) {
        return rows(count, [&] { return QStringList { v.key(), v.key(), rumlogFrom(v), rumlogTo(v) }.join(','); });
    };
    const QString areas = rows(60, [&] {
        return QStringList {
            v.pick({ "'KL7 Alaska'", "'KH6'", "' leading'", "'DL0ABC area'", "'W  two spaces'", "''", "NULL", "'K'" }),
            v.key()
        }
            .join(',');
    });
    return QStringLiteral("INSERT INTO dxcc VALUES ") + entities + QStringLiteral(";INSERT INTO prefix VALUES ")
        + windowed(300) + QStringLiteral(";INSERT INTO fullcalls VALUES ") + windowed(150)
        + QStringLiteral(";INSERT INTO area VALUES ") + areas + QLatin1Char(';');
}

// What a run of loads compared: entries, those with an "ITU", those under a whole call sign.
struct Compared {
    int entries = 0;
    int withItu = 0;
    int exactCallsigns = 0;
};

constexpr int databasesPerSchema = 25;

// Builds databasesPerSchema databases of each schema and compares the loader's table with the per-row
// queries' table for each.
template <std::size_t N>
Compared compareLoads(const Schema (&schemas)[N], const char* fileName, QString (*data)(Values&),
    bool (*load)(const QString&, DxccTable&), DxccTable (*perRowQueries)(const QString&))
{
    Compared compared;
    for (const Schema& schema : schemas) {
        for (unsigned seed = 1; seed <= databasesPerSchema; ++seed) {
            QTemporaryDir dir;
            const QString path = dir.path() + QLatin1Char('/') + QLatin1String(fileName);
            Values v(seed);
            // One transaction, so that the many statements cost one write to the disk.
            buildDatabase(
                path, QStringLiteral("BEGIN;") + QString::fromLatin1(schema.sql) + data(v) + QStringLiteral("COMMIT;"));
            DxccTable table;
            EXPECT_TRUE(load(path, table));
            const DxccTable expected = perRowQueries(path);
            EXPECT_EQ(table, expected) << schema.name << ", seed " << seed;
            for (const QVariantMap& entry : expected) {
                ++compared.entries;
                compared.withItu += entry.contains(QStringLiteral("ITU"));
                compared.exactCallsigns += entry.value(QStringLiteral("ExactCallsign")).toBool();
            }
        }
    }
    return compared;
}

} // namespace

TEST(DxccDifferential, ClublogLoadMatchesPerRowQueries)
{
    const Compared compared = compareLoads(
        clublogSchemas, "ClublogDXCC.db", clublogData, ClublogDxccDatabase::load, literalClublogDxccLoad);
    // The generator must give entries of every kind, or little is compared.
    EXPECT_GT(compared.entries, 500);
    EXPECT_GT(compared.withItu, 100);
    EXPECT_GT(compared.exactCallsigns, 100);
}

TEST(DxccDifferential, RUMlogLoadMatchesPerRowQueries)
{
    const Compared compared
        = compareLoads(rumlogSchemas, "DXCC.rsd", rumlogData, RUMlogDxccDatabase::load, literalRUMlogDxccLoad);
    EXPECT_GT(compared.entries, 300);
    EXPECT_GT(compared.withItu, 100);
    EXPECT_GT(compared.exactCallsigns, 50);
}
