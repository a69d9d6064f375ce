// The ranges of row numbers a combined pass reads: together they hold every row of the table once,
// whatever the row numbers, and a table that can't be split is read whole.

#include "FixtureDb.h"

#include "logstatus/LogDatabase.h"
#include "logstatus/PassRanges.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// One way of making table "t", with what PassRanges must say about it.
struct RangeCase {
    const char* name;
    const char* sql; // makes the table "t"
    bool split;
    // A lower bound, since the exact number of ranges is left open; PassRanges::maxRanges is the
    // upper one.
    qsizetype atLeast; // ranges
};

// The rows that each range counts, in order.
QList<qint64> countsByRange(SQLite::Database& db, const PassRanges& ranges)
{
    QList<qint64> counts;
    for (qsizetype r = 0; r < ranges.count(); ++r) {
        // "WHERE 1" holds for every row, so the count is limited by the appended condition alone.
        // The 1 given to condition and to bind is the same parameter number, and the two must
        // agree.
        SQLite::Statement count(db, ("SELECT count(*) FROM t WHERE 1" + ranges.condition(1)).toStdString());
        ranges.bind(count, 1, r);
        count.executeStep();
        counts.append(count.getColumn(0).getInt64());
    }
    return counts;
}

} // namespace

// Adds up the counts of the ranges and compares the sum with a plain count(*): a row left out
// lowers the sum, a row read twice raises it.
TEST(PassRanges, EveryRowInExactlyOneRange)
{
    // In the case of the extremes, highest minus lowest row number is 2^64 - 1, more than a signed
    // 64-bit integer holds. A column named rowid still leaves _rowid_ and oid to reach the row
    // number; with all three taken, or WITHOUT ROWID, there is no split and one range reads
    // everything.
    const RangeCase cases[] = {
        { "empty", "CREATE TABLE t (a)", true, 0 },
        { "one row", "CREATE TABLE t (a); INSERT INTO t VALUES (1)", true, 1 },
        { "dense",
            "CREATE TABLE t (a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
            "INSERT INTO t SELECT i FROM n",
            true, 5 },
        { "the extremes of the row number",
            "CREATE TABLE t (id INTEGER PRIMARY KEY, a); INSERT INTO t VALUES (-9223372036854775808, 1), (-1, 2), (0, "
            "3), (1, 4), (4611686018427387904, 5), (9223372036854775807, 6)",
            true, 16 },
        { "a column named rowid", "CREATE TABLE t (rowid, a); INSERT INTO t VALUES (NULL, 1), ('x', 2), (5, 3)", true,
            1 },
        { "every name of the row number taken",
            "CREATE TABLE t (rowid, _rowid_, oid); INSERT INTO t VALUES (1, 1, 1), (NULL, NULL, NULL)", false, 1 },
        { "no row numbers", "CREATE TABLE t (a PRIMARY KEY) WITHOUT ROWID; INSERT INTO t VALUES (1), (2)", false, 1 },
    };
    for (const RangeCase& c : cases) {
        // Every case creates its own "t", so each needs a new database.
        FixtureDb fixture(QString::fromLatin1(c.sql));
        const auto log = LogDatabase::open(fixture.path());
        ASSERT_TRUE(log) << c.name;
        SQLite::Database& db = log->connection();
        const PassRanges ranges = PassRanges::of(db, QStringLiteral("t"));
        EXPECT_EQ(ranges.split(), c.split) << c.name;
        EXPECT_GE(ranges.count(), c.atLeast) << c.name;
        EXPECT_LE(ranges.count(), PassRanges::maxRanges) << c.name;
        SQLite::Statement all(db, "SELECT count(*) FROM t");
        all.executeStep();
        // An empty table may have no range at all; the loop then adds nothing and 0 equals its
        // count.
        qint64 total = 0;
        for (qint64 n : countsByRange(db, ranges))
            total += n;
        EXPECT_EQ(total, all.getColumn(0).getInt64()) << c.name;
    }
}
