/*
 * Runs start-up against a temporary home and fresh settings, then checks its effects on the
 * settings and on the shared log. The home comes first so the log path falls inside it, and each
 * test resets the log at the end so its set-up doesn't carry over.
 */
#include "TestSupport.h"
#include "app/Startup.h"
#include "base/SharedLog.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(Startup, PreparesDefaultsObsoleteKeyAndLog)
{
    qm::test::TempHome home;
    qm::test::TestPlatform p;
    p.settings->set(QStringLiteral("Notifications"), true);
    p.settings->set(QStringLiteral("Log level"), QStringLiteral("Debug"));
    const QString logPath = home.path() + QStringLiteral("/.local/state/Quellmark/Quellmark.log");
    EXPECT_EQ(qm::logFilePath(), logPath);

    qm::prepareSharedObjects(*p.settings, qm::logFilePath());
    QM_DEBUG("after set-up");
    QM_VERBOSE("not at debug");
    // The file is read back next, so buffered lines must be written out first.
    qm::sharedLog().flush();

    EXPECT_FALSE(p.settings->isStored(QStringLiteral("Notifications")));
    EXPECT_EQ(p.settings->string(QStringLiteral("Logger")), QStringLiteral("None"));
    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("after set-up")));
    EXPECT_FALSE(text.contains(QStringLiteral("not at debug")));
    qm::sharedLog().reset();
}

TEST(Startup, LogLevelThatIsNoTextMeansInfo)
{
    qm::test::TempHome home;
    qm::test::TestPlatform p;
    // A number instead of a level name: Debug stays off and Error on.
    p.settings->set(QStringLiteral("Log level"), qlonglong(1));
    qm::prepareSharedObjects(*p.settings, qm::logFilePath());
    EXPECT_FALSE(qm::sharedLog().shouldLog(qm::LogLevel::Debug));
    EXPECT_TRUE(qm::sharedLog().shouldLog(qm::LogLevel::Error));
    qm::sharedLog().reset();
}
