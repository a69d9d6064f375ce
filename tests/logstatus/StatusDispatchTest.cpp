#include "FixtureDb.h"
#include "TestSupport.h"

#include "logger/Logger.h"
#include "logstatus/StatusKeys.h"
#include "base/RegisteredDefaults.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

const QStringList eightFalse = { "CallConfirmed=false", "CallWorked=false", "EntityConfirmed=false",
    "EntityConfirmedOnBandAndMode=false", "EntityConfirmedOnMode=false", "EntityWorked=false",
    "EntityWorkedOnBandAndMode=false", "EntityWorkedOnMode=false" };

const QVariantMap record { { "DXCC", 291 }, { "Call", "K1ABC" }, { "Band", "20M" }, { "Mode", "JT65" } };

} // namespace

TEST(StatusDispatch, DefaultAnswerWithoutDatabaseOrKnownProgram)
{
    TestPlatform p;
    p.settings->registerDefaults(registeredDefaults());
    FixtureDb db(QString(rumlogSchema)
        + "INSERT INTO logbook (dxccadif, callsign, band, mode, qsl) VALUES (291, 'K1ABC', '20m', 'JT65', 'R');");
    for (const char* name : { "MacLoggerDX", "RUMlog", "RUMlogNG", "Aether", "None", "" })
        EXPECT_EQ(answerKeys(Logger(p.platform, name, std::nullopt).Status(record)), eightFalse) << name;
    for (const char* name : { "None", "", "rumlog", "RUMLOG", "aether", "Other" })
        EXPECT_EQ(answerKeys(Logger(p.platform, name, db.path()).Status(record)), eightFalse) << name;
}

TEST(StatusDispatch, VariantAnswerReplacesTheDefault)
{
    TestPlatform p;
    p.settings->registerDefaults(registeredDefaults());
    FixtureDb db(QString(rumlogSchema)
        + "INSERT INTO logbook (dxccadif, callsign, band, mode, qsl) VALUES (291, 'K1ABC', '20m', 'JT65', 'R');");
    LogCapture log;
    const std::optional<QVariantMap> rumlog = Logger(p.platform, "RUMlog", db.path()).Status(record);
    QStringList expected = statusKeys("Entity", "all") + statusKeys("Call", "all");
    expected.sort();
    EXPECT_EQ(answerKeys(rumlog), expected);
    EXPECT_EQ(Logger(p.platform, "RUMlogNG", db.path()).Status(record), rumlog);
    // A variant that finds nothing answers nothing, not the eight false keys.
    const QVariantMap unknown { { "DXCC", 1 }, { "Call", "W1AW" }, { "Band", "20M" }, { "Mode", "JT65" } };
    EXPECT_EQ(Logger(p.platform, "RUMlog", db.path()).Status(unknown), QVariantMap());
    // A variant that can't read the log gives no answer at all: neither the defaults nor "nothing worked".
    EXPECT_EQ(answerKeys(Logger(p.platform, "Aether", db.path()).Status(record)), QStringList { "(no answer)" });
    EXPECT_EQ(answerKeys(Logger(p.platform, "RUMlog", QString("")).Status(record)), QStringList { "(no answer)" });
    EXPECT_TRUE(log.contains("Status {Band = 20M; Call = K1ABC; DXCC = 291; Mode = JT65}"));
}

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
