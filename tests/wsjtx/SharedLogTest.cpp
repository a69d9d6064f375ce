/*
 * Checks the process-wide log from the text of its setting to the line in the file: how a
 * threshold is read, which levels it lets through, what a line holds and whether lines survive
 * many threads. The log is one shared object, so the test that sets it up with a path of its own
 * also resets it, while the tests of line content go through a LogCapture.
 */
#include "TestSupport.h"
#include "wsjtx/shared/SharedLog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

using qm::LogLevel;

namespace {

// Flushes first, so that lines written just before are in the file. A file that can't be opened
// gives an empty list, the same as an empty log.
QStringList readLines(const QString& path)
{
    qm::sharedLog().flush();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void writeAllLevels()
{
    QM_VERBOSE("verbose line");
    QM_DEBUG("debug line");
    QM_ERROR("error line");
}

} // namespace

TEST(SharedLog, ThresholdFromSetting)
{
    EXPECT_EQ(qm::logLevelFromSetting(QStringLiteral("Debug")), LogLevel::Debug);
    EXPECT_EQ(qm::logLevelFromSetting(QStringLiteral("Verbose")), LogLevel::Verbose);
    // The match is case-sensitive: "debug" isn't "Debug" and falls back to Info, as the empty text
    // does.
    EXPECT_EQ(qm::logLevelFromSetting(QStringLiteral("debug")), LogLevel::Info);
    EXPECT_EQ(qm::logLevelFromSetting(QStringLiteral("Info")), LogLevel::Info);
    EXPECT_EQ(qm::logLevelFromSetting(QString()), LogLevel::Info);
}

TEST(SharedLog, ThresholdDecidesWhatIsWritten)
{
    struct Case {
        LogLevel threshold;
        bool verbose, debug;
    };
    for (const Case c : {Case{LogLevel::Info, false, false}, Case{LogLevel::Debug, false, true},
                         Case{LogLevel::Verbose, true, true}}) {
        QTemporaryDir dir;
        // Nothing makes the folder "sub" here: the log has to, or the error line below would be
        // missing.
        const QString path = dir.path() + QStringLiteral("/sub/Quellmark.log");
        qm::sharedLog().setUp(c.threshold, {}, path);
        writeAllLevels();
        const QString text = readLines(path).join(QLatin1Char('\n'));
        EXPECT_EQ(text.contains(QStringLiteral("verbose line")), c.verbose);
        EXPECT_EQ(text.contains(QStringLiteral("debug line")), c.debug);
        EXPECT_TRUE(text.contains(QStringLiteral("error line")));
        qm::sharedLog().reset();
    }
}

TEST(SharedLog, LineCarriesLevelMessageFunctionFileAndLine)
{
    qm::test::LogCapture capture;
    // The macro must stay on the line right after this one, or the expected number is off.
    const int line = __LINE__ + 1;
    QM_DEBUG(QStringLiteral("New CQ with uuid ") + QStringLiteral("abc"));
    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 1);
    const QString& l = lines.front();
    EXPECT_TRUE(l.contains(QStringLiteral("DEBUG"))) << l.toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("New CQ with uuid abc")));
    EXPECT_TRUE(l.contains(QStringLiteral("SharedLogTest.cpp:%1").arg(line))) << l.toStdString();
    // TEST puts its body into a method called TestBody, which is the function the macro sees.
    EXPECT_TRUE(l.contains(QStringLiteral("TestBody"))) << l.toStdString();
}

TEST(SharedLog, LinesFromManyThreadsStayWhole)
{
    qm::test::LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                QM_VERBOSE(QStringLiteral("thread %1 line %2 end").arg(t).arg(i));
        });
    for (auto& th : threads)
        th.join();
    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 1600);
    // This pattern alone would pass two records run together, as ".*" can span the first; the
    // count of 8 x 200 = 1600 lines rules that out.
    const QRegularExpression whole(QStringLiteral("VERBOSE .* thread \\d line \\d+ end$"));
    for (const QString& l : lines)
        ASSERT_TRUE(whole.match(l).hasMatch()) << l.toStdString();
}

TEST(SharedLog, ContextIsOneAddress)
{
    EXPECT_EQ(qm::settingsObserverContext(), qm::settingsObserverContext());
    EXPECT_EQ(*qm::settingsObserverContext(), 0);
}
