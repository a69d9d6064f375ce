/*
 * Checks which status keys Logger gives for a record when it reads an Aether log database. The
 * tests fill a fixture database with call-book entries, QSOs and QSL rows, build a logger on its
 * path, and let runStatusCases compare the keys for each record and set of settings. One test asks
 * Status directly, for a missing file and for a database of another program, and looks at the log.
 * The last changes the schema to show that one failing question doesn't take the others with it.
 */
#include "FixtureDb.h"
#include "StatusCase.h"
#include "TestSupport.h"

#include "logger/Logger.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// The rows are chosen so that band, mode and QSL way can be told apart. Entity 291 has a JT65
// contact on 20m confirmed by LoTW and an SSB contact on 40M confirmed Direct, so a filter on one
// of these can drop one contact and keep the other. The doubled quote in 'JT''9' is SQL for the
// single name JT'9.
const char* const aetherRows
    = "INSERT INTO ZCALLBOOKENTRY (Z_PK, ZDXCC, ZCQZONE, ZITUZONE, ZSTATE, ZISLAND, ZGRIDSQUARE) VALUES"
      " (1, 291, '5', '8', 'MA', 'NA-046', 'FN42ab'),"
      " (2, 230, '14', '28', 'BY', 'EU-001', 'JO62'),"
      " (3, 100, '', '', '', '', 'KP04')," // no QSO refers to it
      " (4, 101, '', '', '', '', '');"
      "INSERT INTO ZQSO (Z_PK, ZCALLBOOKINFO, ZCALLSIGN, ZBAND, ZMODE) VALUES"
      " (1, 1, 'K1ABC', '20m', 'JT65'),"
      " (2, 1, 'K1ABC', '40M', 'SSB'),"
      " (3, 2, 'dl1xyz', '20m', 'JT9'),"
      " (4, 99, 'W9XX', '20m', 'JT65')," // its entry is gone
      " (5, 4, 'Q1QQ', '20m', 'JT''9');"
      "INSERT INTO ZQSLSTATUS (ZQSO, ZRECEIVED, ZQSLMETHOD) VALUES"
      " (1, 1, 'LoTW'), (2, 1, 'Direct'), (2, 0, 'eQSL.cc'), (3, 1, 'eQSL.cc'), (4, 1, 'Bureau');";

} // namespace

// One logger serves all cases while the settings change between them, so Status has to take the
// settings as they are at each call.
TEST(AetherStatus, AnswersByAttributeBandModeAndQslSettings)
{
    TestPlatform p;
    FixtureDb db(QString(aetherSchema) + aetherRows);
    const Logger logger(p.platform, "Aether", db.path());
    const QVariantMap band20 { { "DXCC", 291 }, { "Band", "20M" } };
    // With paper alone, entity 291 is confirmed by its Direct card on 40M, which gives C, but its
    // 20m contact has only LoTW, so CB is missing. With empty mode groups and Mode SSB, the SSB
    // contact gives WM and CM and the 20m contact gives WB and CB; no single contact has both, so
    // WBM is missing. The injected mode name matches no QSO, so no key with M appears.
    runStatusCases(logger, *p.settings,
        {
            { "entity, every QSL way", band20, {}, statusKeys("Entity", "all") },
            { "paper alone: Direct or Bureau", band20, onlyPaper, statusKeys("Entity", "W C WB WBM WM") },
            { "all QSL settings off", band20, allOff, statusKeys("Entity", "W WB WBM WM") },
            { "an entry without QSOs is worked only", { { "DXCC", 100 }, { "Band", "20M" } }, {},
                statusKeys("Entity", "W") },
            { "EntityWorked false still skips", { { "DXCC", 291 }, { "EntityWorked", false }, { "Band", "20M" } }, {},
                {} },
            { "call in other case: only the first question ignores case", { { "Call", "DL1XYZ" }, { "Band", "20M" } },
                {}, statusKeys("Call", "W") },
            { "call in the log's case", { { "Call", "dl1xyz" }, { "Band", "20M" } }, {}, statusKeys("Call", "all") },
            { "call questions need no call-book entry", { { "Call", "W9XX" }, { "Band", "20M" } }, onlyPaper,
                statusKeys("Call", "all") },
            { "CallWorked skips the call", { { "Call", "dl1xyz" }, { "CallWorked", false }, { "Band", "20M" } }, {},
                {} },
            { "grid is a prefix in any case", { { "Grid", "fn42" }, { "Band", "20m" } }, {},
                statusKeys("Grid", "all") },
            { "state compares exactly", { { "State", "by" }, { "Band", "20M" } }, {}, {} },
            { "state", { { "State", "BY" }, { "Band", "20M" } }, {}, statusKeys("State", "all") },
            { "empty group falls back on the record's mode", { { "DXCC", 291 }, { "Band", "20M" }, { "Mode", "SSB" } },
                withModes({}, {}), statusKeys("Entity", "W C WB CB WM CM") },
            { "a quote in a data mode is part of the name", { { "DXCC", 101 }, { "Band", "20M" } },
                withModes({}, { "JT'9" }), statusKeys("Entity", "W WB WBM WM") },
            { "SQL in a data mode is only a name", band20, withModes({}, { "JT65') OR ('1'='1" }),
                statusKeys("Entity", "W C WB CB") },
        });
}

TEST(AetherStatus, MissingFileOrTableLogsAndGivesNoAnswer)
{
    TestPlatform p;
    // Status is asked here without runStatusCases, so the test registers the defaults itself.
    p.settings->registerDefaults(registeredDefaults());
    {
        LogCapture log;
        const QString missing = p.dir.path() + "/none.storedata";
        EXPECT_FALSE(Logger(p.platform, "Aether", missing).Status({ { "DXCC", 291 }, { "Band", "20M" } }));
        EXPECT_TRUE(log.contains("Can't open " + missing));
        EXPECT_FALSE(QFile::exists(missing)); // never created
    }
    {
        LogCapture log;
        // A valid database with another program's tables: opening succeeds and is logged, and the
        // failure comes only when the table is looked for.
        FixtureDb other(rumlogSchema);
        EXPECT_FALSE(Logger(p.platform, "Aether", other.path()).Status({ { "DXCC", 291 }, { "Band", "20M" } }));
        EXPECT_TRUE(log.contains(other.path() + "Opened"));
        EXPECT_TRUE(log.contains("Can't find DB table"));
        EXPECT_TRUE(log.contains("AetherStatus"));
    }
}

TEST(AetherStatus, UnusualSchemaStillAnswersQuestionByQuestion)
{
    // ZBAND also in the call-book table: the band questions that join it become ambiguous and fail alone,
    // while every other question still answers.
    TestPlatform p;
    LogCapture log;
    // The inserts name their columns, so they still fit the widened table and the added ZBAND
    // stays null. If the text to replace were no longer in aetherSchema, nothing would change and
    // the first case would fail by getting its band keys back.
    FixtureDb db(
        QString(aetherSchema).replace("ZGRIDSQUARE VARCHAR)", "ZGRIDSQUARE VARCHAR, ZBAND VARCHAR)") + aetherRows);
    const Logger logger(p.platform, "Aether", db.path());
    runStatusCases(logger, *p.settings,
        {
            { "entity: band questions fail, the rest stands", { { "DXCC", 291 }, { "Band", "20M" } }, {},
                statusKeys("Entity", "W C WM CM") },
            { "call: its questions never join the call-book table", { { "Call", "dl1xyz" }, { "Band", "20M" } }, {},
                statusKeys("Call", "all") },
        });
    // An ambiguous column makes a whole SQL statement fail, so this line shows that the questions
    // were then put one by one.
    EXPECT_TRUE(log.contains("Asking each count question alone"));
}
