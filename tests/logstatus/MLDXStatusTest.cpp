/*
 * Runs a Logger named "MacLoggerDX" against small SQLite logs built for each test and compares the
 * status keys it answers. mldxLog supplies the same four QSOs under whatever table name a test
 * passes, and runStatusCases applies the QSL and mode settings before asking. Two tests alter the
 * table itself, by dropping a column or by putting SQL text into its name. The last test asks a
 * missing file, an empty path and a log without the table, and expects no answer plus a log line.
 */
#include "FixtureDb.h"
#include "StatusCase.h"
#include "TestSupport.h"

#include "logger/Logger.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// The name goes into the SQL as given, so a caller with an odd name must pass it already quoted.
QString mldxLog(const QString& table)
{
    // Entity 291 has one LoTW QSO on 20m and one 'B' QSO on 40M, so a case can confirm the entity
    // without confirming the band. Entity 0 has NULL in grid, band, mode and QSL state.
    return "CREATE TABLE " + table + " " + mldxColumns + ";" + "INSERT INTO " + table
        + " (dxcc_id, call, cq_zone, itu, state, iota, grid, band_tx, mode, qsl_received) VALUES"
          " (291, 'K1ABC', '5', '8', 'MA', 'NA-046', 'FN42ab', '20m', 'jt65', 'LOTW:2020-01-02'),"
          " (291, 'K1ABC', '5', '8', 'MA', 'NA-046', 'FN42', '40M', 'SSB', 'B'),"
          " (230, 'DL1XYZ', '14', '28', '', 'EU-001', 'JO62', '20M', 'JT9', 'EQSL.CC, N'),"
          " (0, 'XX0X', '', '', '', '', NULL, NULL, NULL, NULL);";
}

QByteArray digest(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

TEST(MLDXStatus, AnswersRowByRow)
{
    TestPlatform p;
    // Of qso_table_v9 and qso_table_v10 the name sorting last by text is taken.
    FixtureDb db(mldxLog("qso_table_v9") + "CREATE TABLE qso_table_v10 " + mldxColumns
        + "; INSERT INTO qso_table_v10 (dxcc_id, band_tx) VALUES (999, '20M');");
    // The name ending in v9 wins because '9' sorts after '1'. Entity 999 stands in the v10 table
    // alone, so a case below that asks for it expects no keys.
    const Logger logger(p.platform, "MacLoggerDX", db.path());
    const QVariantMap band20 { { "DXCC", 291 }, { "Band", "20m" } };
    // The first case gets its mode keys from a row whose mode is 'jt65', while a "Data modes"
    // setting of "jt65" gets none: the capitals matter in the setting, not in the log. With paper
    // alone, entity 291 is confirmed by the 'B' row, but that QSO is SSB on 40M, so C is expected
    // without CB, CM or CBM.
    runStatusCases(logger, *p.settings,
        {
            { "entity, every QSL way", band20, {}, statusKeys("Entity", "all") },
            { "paper alone: the LoTW part is no card, the card is on another band", band20, onlyPaper,
                statusKeys("Entity", "W C WB WBM WM") },
            { "eQSL alone", { { "DXCC", 230 }, { "Band", "20m" } }, onlyEQSL, statusKeys("Entity", "all") },
            { "the N part never confirms", { { "DXCC", 230 }, { "Band", "20m" } }, onlyPaper,
                statusKeys("Entity", "W WB WBM WM") },
            { "lower-case data mode never matches", band20, withModes({}, { "jt65" }),
                statusKeys("Entity", "W C WB CB") },
            { "empty group falls back on the record's mode", { { "DXCC", 291 }, { "Band", "20m" }, { "Mode", "SSB" } },
                withModes({}, {}), statusKeys("Entity", "W C WB CB WM CM") },
            { "a table of a lower version is not read", { { "DXCC", 999 }, { "Band", "20M" } }, {}, {} },
            { "NULL band and mode count as empty texts", { { "DXCC", 0 }, { "Band", "" } }, {},
                statusKeys("Entity", "W WB") },
            { "EntityWorked false still skips", { { "DXCC", 291 }, { "EntityWorked", false }, { "Band", "20m" } }, {},
                {} },
            { "grid is a prefix in any case", { { "Grid", "fn42" }, { "Band", "20m" } }, {},
                statusKeys("Grid", "all") },
            { "call without regard to case", { { "Call", "k1abc" }, { "Band", "20M" } }, {},
                statusKeys("Call", "all") },
            { "CallWorked skips the call", { { "Call", "k1abc" }, { "CallWorked", true } }, {}, {} },
            { "record band missing counts as empty", { { "DXCC", 0 } }, {}, statusKeys("Entity", "W WB") },
        });
}

TEST(MLDXStatus, TableWithoutAColumnStillAnswersTheOtherAttributes)
{
    // Without an iota column the pass over all attributes fails; asked one by one, only IOTA finds nothing.
    TestPlatform p;
    LogCapture log;
    // The column is dropped after the rows are in, so all other values stay as in the other tests.
    FixtureDb db(mldxLog("qso_table_v3") + "ALTER TABLE qso_table_v3 DROP COLUMN iota;");
    const Logger logger(p.platform, "MacLoggerDX", db.path());
    runStatusCases(logger, *p.settings,
        { { "entity and IOTA", { { "DXCC", 291 }, { "IOTA", "NA-046" }, { "Band", "20m" } }, {},
            statusKeys("Entity", "all") } });
    // The right keys alone would not show which way they were found; this line proves that the
    // fallback ran.
    EXPECT_TRUE(log.contains("Asking each attribute alone"));
}

TEST(MLDXStatus, TableNameFromTheFileIsQuoted)
{
    TestPlatform p;
    // The doubled quote stands for one quote inside the name. Were the name spliced in without
    // doubling it again, the text after it would be read as SQL, and table t is there to be
    // dropped in that case.
    FixtureDb db(mldxLog("\"qso_table x\"\"; DROP TABLE t; --\"") + "CREATE TABLE t (a);");
    const QByteArray before = digest(db.path());
    const Logger logger(p.platform, "MacLoggerDX", db.path());
    runStatusCases(logger, *p.settings,
        { { "read through the odd name", { { "DXCC", 291 }, { "Band", "20m" } }, {}, statusKeys("Entity", "all") } });
    EXPECT_EQ(digest(db.path()), before);
}

TEST(MLDXStatus, MissingFileOrTableLogsAndAnswersNothing)
{
    TestPlatform p;
    // runStatusCases is not used here, so the defaults have to be registered by hand.
    p.settings->registerDefaults(registeredDefaults());
    for (const QString& path : { p.dir.path() + "/none.sql", QString("") }) {
        // A new capture for each path keeps the lines of the first path from satisfying the checks
        // of the second.
        LogCapture log;
        // Status returns an optional: an empty map would count as a value and fail here, so this
        // demands no answer at all.
        EXPECT_FALSE(Logger(p.platform, "MacLoggerDX", path).Status({ { "DXCC", 291 } }));
        EXPECT_TRUE(log.contains("Can't open " + path));
        EXPECT_TRUE(log.contains("MLDXStatus"));
        if (!path.isEmpty()) {
            // Asking must not create the file, which SQLite does when a database is opened with
            // leave to create it.
            EXPECT_FALSE(QFile::exists(path));
        }
    }
    LogCapture log;
    // A readable database that holds the RUMlog table instead, so the open succeeds and the search
    // for the table fails.
    FixtureDb other(rumlogSchema);
    EXPECT_FALSE(Logger(p.platform, "MacLoggerDX", other.path()).Status({ { "DXCC", 291 } }));
    EXPECT_TRUE(log.contains("Can't find DB table"));
}
