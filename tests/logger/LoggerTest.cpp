/*
 * Checks what constructing a Logger from stored settings does when no known program is chosen: one
 * alert, an error in the log, and the stored name and log file passed through unchanged. Each test
 * sets up a temporary home, a log capture and a test platform before the Logger, because the
 * constructor itself raises the alert and writes the log. The last test covers the mapping from
 * names to programs alone.
 */
#include "logger/Logger.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using qm::Logger;

namespace {

// The count is an ASSERT because front() on an empty list is undefined. It leaves only this
// helper, so the calling test goes on.
void expectNoLoggerAlert(const qm::test::TestPlatform& p, const qm::test::LogCapture& log)
{
    ASSERT_EQ(p.alerts.shown().size(), 1u);
    EXPECT_EQ(p.alerts.shown().front().first, QStringLiteral("No logger choosen"));
    EXPECT_EQ(p.alerts.shown().front().second, QStringLiteral("Please choose one in Preferences"));
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR")));
    EXPECT_TRUE(log.contains(QStringLiteral("No logger choosen")));
}

} // namespace

TEST(LoggerConstruction, AbsentLoggerIsEmptyNameAndAlerts)
{
    qm::test::TempHome home;
    qm::test::LogCapture log;
    qm::test::TestPlatform p;
    Logger logger(p.platform);
    EXPECT_EQ(logger.loggerName(), QString(""));
    // Qt compares a null and an empty QString as equal, so the check above would pass for both.
    // This one pins the name to empty but not null.
    EXPECT_FALSE(logger.loggerName().isNull());
    EXPECT_FALSE(logger.dbFile().has_value());
    EXPECT_TRUE(logger.dxccList().isEmpty());
    EXPECT_FALSE(p.settings->isStored(QStringLiteral("Log File")));
    expectNoLoggerAlert(p, log);
}

TEST(LoggerConstruction, NoneOrWrongCaseAlertsAndLeavesLogFile)
{
    // Two of these names differ from a known one only in case, which is enough to count as no
    // logger.
    for (const char* name : { "None", "rumlog", "MacLoggerDx", "Other" }) {
        qm::test::TempHome home;
        qm::test::LogCapture log;
        qm::test::TestPlatform p;
        p.settings->set(QStringLiteral("Logger"), QString::fromLatin1(name));
        p.settings->set(QStringLiteral("Log File"), QStringLiteral("/no/such/file.db"));
        Logger logger(p.platform);
        EXPECT_EQ(logger.loggerName(), QString::fromLatin1(name));
        EXPECT_EQ(logger.dbFile(), QStringLiteral("/no/such/file.db"));
        EXPECT_EQ(p.settings->string(QStringLiteral("Log File")), QStringLiteral("/no/such/file.db"));
        expectNoLoggerAlert(p, log);
    }
}

TEST(LoggerConstruction, EmptyLogFileCountsAsPresent)
{
    qm::test::TempHome home;
    qm::test::LogCapture log;
    qm::test::TestPlatform p;
    p.settings->set(QStringLiteral("Logger"), QStringLiteral("None"));
    p.settings->set(QStringLiteral("Log File"), QString(""));
    Logger logger(p.platform);
    // The value is read through the optional below, so an absent one has to stop the test here.
    ASSERT_TRUE(logger.dbFile().has_value());
    EXPECT_EQ(*logger.dbFile(), QString(""));
    EXPECT_TRUE(p.settings->isStored(QStringLiteral("Log File")));
}

TEST(LoggerConstruction, ProgramNamesMatchExactly)
{
    using qm::LoggingProgram;
    EXPECT_EQ(qm::loggingProgramFromName(QStringLiteral("MacLoggerDX")), LoggingProgram::MacLoggerDX);
    EXPECT_EQ(qm::loggingProgramFromName(QStringLiteral("RUMlog")), LoggingProgram::RUMlog);
    EXPECT_EQ(qm::loggingProgramFromName(QStringLiteral("RUMlogNG")), LoggingProgram::RUMlogNG);
    EXPECT_EQ(qm::loggingProgramFromName(QStringLiteral("Aether")), LoggingProgram::Aether);
    EXPECT_EQ(qm::loggingProgramFromName(QStringLiteral("RUMLOG")), LoggingProgram::None);
    EXPECT_EQ(qm::loggingProgramFromName(QString("")), LoggingProgram::None);
}
