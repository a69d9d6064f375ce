/*
 * Checks which answer Logger::Status gives for a program name and an optional database path,
 * before the details of any one log format matter. Without a path, or with an unknown name, it is
 * a fixed set of eight false keys; with both, the answer of the program's own variant replaces
 * that set entirely. Three outcomes must stay apart: the default keys, an empty map for a log with
 * no match, and no value for a log that can't be read. The remaining tests cover the key names and
 * the default data modes.
 */
#include "FixtureDb.h"
#include "TestSupport.h"

#include "logger/Logger.h"
#include "logstatus/StatusKeys.h"
#include "base/RegisteredDefaults.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// answerKeys writes a false key with "=false" and a true one as its bare name. The list is in
// sorted order because it is compared element by element, and it has no OnBand keys without a
// mode.
const QStringList eightFalse = { "CallConfirmed=false", "CallWorked=false", "EntityConfirmed=false",
    "EntityConfirmedOnBandAndMode=false", "EntityConfirmedOnMode=false", "EntityWorked=false",
    "EntityWorkedOnBandAndMode=false", "EntityWorkedOnMode=false" };

const QVariantMap record { { "DXCC", 291 }, { "Call", "K1ABC" }, { "Band", "20M" }, { "Mode", "JT65" } };

} // namespace

TEST(StatusDispatch, DefaultAnswerWithoutDatabaseOrKnownProgram)
{
    TestPlatform p;
    p.settings->registerDefaults(registeredDefaults());
    // The log holds a confirmed QSO that fits the record, so a name wrongly taken for a known
    // program would show up as true keys.
    FixtureDb db(QString(rumlogSchema)
        + "INSERT INTO logbook (dxccadif, callsign, band, mode, qsl) VALUES (291, 'K1ABC', '20m', 'JT65', 'R');");
    // std::nullopt means that no database is set, and even the known programs then give the
    // default.
    for (const char* name : { "MacLoggerDX", "RUMlog", "RUMlogNG", "Aether", "None", "" })
        EXPECT_EQ(answerKeys(Logger(p.platform, name, std::nullopt).Status(record)), eightFalse) << name;
    // Names are matched with regard to case: "rumlog" and "RUMLOG" are unknown, although a
    // "RUMlog" Logger could read this very file.
    for (const char* name : { "None", "", "rumlog", "RUMLOG", "aether", "Other" })
        EXPECT_EQ(answerKeys(Logger(p.platform, name, db.path()).Status(record)), eightFalse) << name;
}

TEST(StatusDispatch, VariantAnswerReplacesTheDefault)
{
    TestPlatform p;
    p.settings->registerDefaults(registeredDefaults());
    FixtureDb db(QString(rumlogSchema)
        + "INSERT INTO logbook (dxccadif, callsign, band, mode, qsl) VALUES (291, 'K1ABC', '20m', 'JT65', 'R');");
    // Starts before the first call, because the last check looks for the line that Status writes
    // about its record.
    LogCapture log;
    const std::optional<QVariantMap> rumlog = Logger(p.platform, "RUMlog", db.path()).Status(record);
    // One confirmed QSO matches entity, call, band and mode, so all eight keys of both attributes
    // are true.
    QStringList expected = statusKeys("Entity", "all") + statusKeys("Call", "all");
    expected.sort();
    EXPECT_EQ(answerKeys(rumlog), expected);
    EXPECT_EQ(Logger(p.platform, "RUMlogNG", db.path()).Status(record), rumlog);
    // A variant that finds nothing answers nothing, not the eight false keys.
    const QVariantMap unknown { { "DXCC", 1 }, { "Call", "W1AW" }, { "Band", "20M" }, { "Mode", "JT65" } };
    // Compared with an empty map and not just tested for truth: an optional without a value would
    // be unequal and fail.
    EXPECT_EQ(Logger(p.platform, "RUMlog", db.path()).Status(unknown), QVariantMap());
    // A variant that can't read the log gives no answer at all: neither the defaults nor "nothing worked".
    EXPECT_EQ(answerKeys(Logger(p.platform, "Aether", db.path()).Status(record)), QStringList { "(no answer)" });
    // An empty path is still a path: unlike std::nullopt it reaches the variant, which can't open
    // it.
    EXPECT_EQ(answerKeys(Logger(p.platform, "RUMlog", QString("")).Status(record)), QStringList { "(no answer)" });
    // The fields appear in key order, as QVariantMap keeps them, not in the order in which the
    // record was written.
    EXPECT_TRUE(log.contains("Status {Band = 20M; Call = K1ABC; DXCC = 291; Mode = JT65}"));
}

// Seven attributes, worked or confirmed, in four scopes make 7 * 2 * 4 = 56 names. The set drops
// duplicates, so two combinations sharing a name would lower the count.
TEST(StatusKeys, FiftySixDistinctKeys)
{
    QSet<QString> keys;
    for (StatusAttribute a : statusAttributeOrder)
        for (bool confirmed : { false, true })
            for (StatusScope s :
                { StatusScope::Log, StatusScope::OnBand, StatusScope::OnMode, StatusScope::OnBandAndMode })
                keys.insert(statusKey(a, confirmed, s));
    EXPECT_EQ(keys.size(), 56);
    EXPECT_TRUE(keys.contains("EntityConfirmedOnBandAndMode"));
    EXPECT_TRUE(keys.contains("IOTAWorked"));
}

TEST(StatusDispatch, FT8AndFT4QsosCountInTheDataModesByDefault)
{
    // K1ABC confirmed on 20m FT8 and DL1XYZ on 40m FT4, in each program's log. A CQ decoded in FT8 or FT4
    // carries no "Mode"; "Check Mode" and the notifications without "Any mode" read the OnMode keys.
    TestPlatform p;
    p.settings->registerDefaults(registeredDefaults());
    const FixtureDb rumlog(QString(rumlogSchema)
        + "INSERT INTO logbook (dxccadif, callsign, band, mode, qsl) VALUES"
          " (291, 'K1ABC', '20m', 'FT8', 'R'), (230, 'DL1XYZ', '40m', 'FT4', 'R');");
    const FixtureDb mldx(QStringLiteral("CREATE TABLE qso_table_v10 ") + mldxColumns
        + "; INSERT INTO qso_table_v10 (dxcc_id, call, band_tx, mode, qsl_received) VALUES"
          " (291, 'K1ABC', '20m', 'FT8', 'LOTW:2024-01-02'), (230, 'DL1XYZ', '40m', 'FT4', 'LOTW:2024-01-02');");
    // Aether spreads a QSO over three tables joined by row key: QSO 2 leads through ZCALLBOOKINFO
    // 2 to entity 230, and its LoTW state is the ZQSLSTATUS row whose ZQSO is 2.
    const FixtureDb aether(QString(aetherSchema)
        + "INSERT INTO ZCALLBOOKENTRY (Z_PK, ZDXCC) VALUES (1, 291), (2, 230);"
          "INSERT INTO ZQSO (Z_PK, ZCALLBOOKINFO, ZCALLSIGN, ZBAND, ZMODE) VALUES"
          " (1, 1, 'K1ABC', '20m', 'FT8'), (2, 2, 'DL1XYZ', '40m', 'FT4');"
          "INSERT INTO ZQSLSTATUS (ZQSO, ZRECEIVED, ZQSLMETHOD) VALUES (1, 1, 'LoTW'), (2, 1, 'LoTW');");
    // These are checked one by one with contains, since the answer also holds keys that don't
    // depend on the mode.
    const QStringList onMode { "CallConfirmedOnBandAndMode", "CallConfirmedOnMode", "CallWorkedOnBandAndMode",
        "CallWorkedOnMode", "EntityConfirmedOnBandAndMode", "EntityConfirmedOnMode", "EntityWorkedOnBandAndMode",
        "EntityWorkedOnMode" };
    // Neither record has a "Mode", so the mode keys can come from the "Data modes" list alone.
    const QList<QVariantMap> records { { { "DXCC", 291 }, { "Call", "K1ABC" }, { "Band", "20M" } },
        { { "DXCC", 230 }, { "Call", "DL1XYZ" }, { "Band", "40M" } } };
    for (const auto& [program, db] :
        { std::pair { "RUMlog", &rumlog }, std::pair { "MacLoggerDX", &mldx }, std::pair { "Aether", &aether } }) {
        const Logger logger(p.platform, program, db->path());
        for (const QVariantMap& record : records) {
            SCOPED_TRACE(std::string(program) + " " + record.value("Call").toString().toStdString());
            // The end of this loop stores a shorter list; removing it puts the next record back on
            // the defaults.
            p.settings->remove("Data modes");
            const QStringList answered = answerKeys(logger.Status(record));
            for (const QString& key : onMode)
                EXPECT_TRUE(answered.contains(key)) << key.toStdString();
            // A list the operator stored stays as stored, and is what counts.
            p.settings->set("Data modes", QVariantList { "JT65", "JT9" });
            // The stored list must be read back as it is, with no FT8 or FT4 merged in from the
            // defaults.
            EXPECT_EQ(p.settings->stringArray("Data modes"), (QStringList { "JT65", "JT9" }));
            const QStringList stored = answerKeys(logger.Status(record));
            // Shows that the log was still read and the call found, so the mode keys missing below
            // are due to the list.
            EXPECT_TRUE(stored.contains("CallConfirmedOnBand"));
            for (const QString& key : onMode)
                EXPECT_FALSE(stored.contains(key)) << key.toStdString();
        }
    }
}
