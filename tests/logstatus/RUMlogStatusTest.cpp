/*
 * Checks a Logger named "RUMlog" against a logbook table of five QSOs, chosen so that entity,
 * band, mode and QSL state can match separately. The cases vary the record and the settings while
 * the log stays the same, so a difference in keys comes from those two alone. A second test covers
 * a missing file and a database without the table, where no answer is expected and the log says
 * why.
 */
#include "FixtureDb.h"
#include "StatusCase.h"
#include "TestSupport.h"

#include "logger/Logger.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// Entity 291 is confirmed by paper on 20m in JT65 and by LoTW on 40m in SSB, so each QSL setting
// gives other keys. Entity 230 has lower-case 'jt9' and 'r', to be compared with capitals. In SQL,
// 'JT''9' is the text JT'9.
const char* const rumlogRows
    = "INSERT INTO logbook (dxccadif, callsign, cq, itu, state, iota, locator, band, mode, qsl, eqsl, lotwqsl) VALUES"
      " (291, 'K1ABC', '5', '8', 'MA', 'NA-046', 'FN42ab', '20m', 'JT65', 'R', '', ''),"
      " (291, 'K1ABC', '5', '8', 'MA', 'NA-046', 'FN42', '40m', 'SSB', '', '', 'R'),"
      " (230, 'DL1XYZ', '14', '28', '', 'EU-001', 'JO62', '20m', 'jt9', 'r', 'R', ''),"
      " (0, 'XX0X', '', '', '', '', NULL, '20M', 'JT9', 'N', 'N', 'N'),"
      " (100, 'Q1QQ', '', '', '', '', '', '20m', 'JT''9', '', '', '');";

} // namespace

TEST(RUMlogStatus, AnswersByAttributeBandModeAndQslSettings)
{
    TestPlatform p;
    FixtureDb db(QString(rumlogSchema) + rumlogRows);
    const Logger logger(p.platform, "RUMlog", db.path());
    const QVariantMap band20 { { "DXCC", 291 }, { "Band", "20M" } };
    // LoTW alone on 40M, traced: the SSB row gives W, C, WB and CB; WM comes from the JT65 row on
    // 20m, which has no LoTW confirmation, so CM is missing; no data mode was worked on 40m, so
    // WBM and CBM are missing too. In the fallback cases the record's "SSB" replaces the empty
    // group, and the 40m row then gives WM and CM but nothing for band and mode together on 20M.
    runStatusCases(logger, *p.settings,
        {
            { "entity, every QSL way", band20, {}, statusKeys("Entity", "all") },
            { "EntityWorked false still skips", { { "DXCC", 291 }, { "EntityWorked", false }, { "Band", "20M" } }, {},
                {} },
            { "CallWorked skips the call, CQWorked not the CQ zone",
                { { "Call", "K1ABC" }, { "CallWorked", true }, { "CQ", "5" }, { "CQWorked", true }, { "Band", "20M" } },
                {}, statusKeys("CQ", "all") },
            { "band without regard to case, LoTW alone", { { "DXCC", 291 }, { "Band", "40M" } }, onlyLoTW,
                statusKeys("Entity", "W C WB CB WM") },
            { "eQSL alone", band20, onlyEQSL, statusKeys("Entity", "W WB WBM WM") },
            { "all QSL settings off", band20, allOff, statusKeys("Entity", "W WB WBM WM") },
            { "lower-case mode and paper state in the log match nothing", { { "DXCC", 230 }, { "Band", "20M" } },
                onlyPaper, statusKeys("Entity", "W WB") },
            { "lower-case data mode never matches capitals", band20, withModes({}, { "jt65" }),
                statusKeys("Entity", "W C WB CB") },
            { "empty group falls back on the record's mode", { { "DXCC", 291 }, { "Band", "20M" }, { "Mode", "SSB" } },
                withModes({}, {}), statusKeys("Entity", "W C WB CB WM CM") },
            { "a group of one empty text falls back too", { { "DXCC", 291 }, { "Band", "20M" }, { "Mode", "SSB" } },
                withModes({}, { "" }), statusKeys("Entity", "W C WB CB WM CM") },
            { "empty group and no record mode: no mode keys", band20, withModes({}, {}),
                statusKeys("Entity", "W C WB CB") },
            { "grid is a prefix in any case", { { "Grid", "fn42" }, { "Band", "20M" } }, {},
                statusKeys("Grid", "all") },
            { "empty grid matches every locator", { { "Grid", "" }, { "Band", "160M" } }, {},
                statusKeys("Grid", "W C WM CM") },
            { "entity 0 is asked", { { "DXCC", 0 }, { "Band", "20M" } }, {}, statusKeys("Entity", "W WB WBM WM") },
            { "a quote in a data mode is part of the name", { { "DXCC", 100 }, { "Band", "20M" } },
                withModes({}, { "JT'9" }), statusKeys("Entity", "W WB WBM WM") },
            { "SQL in a data mode is only a name", band20, withModes({}, { "JT65') OR ('1'='1", "x' OR 1=1 --" }),
                statusKeys("Entity", "W C WB CB") },
        });
}

TEST(RUMlogStatus, MissingFileOrTableGivesNoAnswer)
{
    TestPlatform p;
    p.settings->registerDefaults(registeredDefaults());
    {
        // The capture lives as long as its block, so the second half can't be satisfied by lines
        // of the first.
        LogCapture log;
        const QString missing = p.dir.path() + "/none.sqlite";
        EXPECT_FALSE(Logger(p.platform, "RUMlog", missing).Status({ { "DXCC", 291 }, { "Band", "20M" } }));
        EXPECT_TRUE(log.contains("Can't open " + missing + ": there is no such file"));
        // Looking for the log must leave no new, empty database at the path.
        EXPECT_FALSE(QFile::exists(missing));
    }
    {
        LogCapture log;
        // Renaming the table in the schema gives a valid database in which just the expected table
        // name is absent.
        FixtureDb other(QString(rumlogSchema).replace("logbook", "logbook2"));
        EXPECT_FALSE(Logger(p.platform, "RUMlogNG", other.path()).Status({ { "DXCC", 291 }, { "Band", "20M" } }));
        EXPECT_TRUE(log.contains("Can't find DB table"));
        // Shows that the file itself was opened, so the missing answer comes from the table and
        // not from the path.
        EXPECT_TRUE(log.contains(other.path() + "Opened"));
    }
}
