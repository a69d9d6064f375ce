/*
 * Points the one process-wide log at a file in a temporary directory, or captures it, writes
 * through the QM_ macros and compares the lines that come back. Because the log outlives a single
 * test, a test that calls setUp() ends with reset(), so that the next one starts from a closed log
 * and the temporary directory can go. Lines are read back through readLines() or a capture's
 * lines(). What is checked is which lines get through, in which file, in what order and in what
 * form.
 */
#include "base/SharedLog.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

using qm::LogLevel;

namespace {

// Returns the lines of a log file in the order written. A file that cannot be opened gives an
// empty list, just as an empty file does.
QStringList readLines(const QString& path)
{
    // The flush comes before the file is opened, so that counts taken from the result do not
    // depend on what the log has yet to write.
    qm::sharedLog().flush();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The text ends in a line break, so a plain split of "a\nb\n" would give three parts. Skipping
    // the empty one makes size() the number of lines.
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
    // The setting is compared with its case: "debug" is not "Debug" and falls back to Info, as the
    // empty setting does.
    EXPECT_EQ(qm::logLevelFromSetting(QStringLiteral("debug")), LogLevel::Info);
    EXPECT_EQ(qm::logLevelFromSetting(QStringLiteral("Info")), LogLevel::Info);
    EXPECT_EQ(qm::logLevelFromSetting(QString()), LogLevel::Info);
}

TEST(SharedLog, ThresholdDecidesWhatIsWritten)
{
    // The flags say whether the verbose and the debug line are expected. The error line has no
    // flag because it must appear at all three thresholds.
    struct Case {
        LogLevel threshold;
        bool verbose, debug;
    };
    for (const Case c : { Case { LogLevel::Info, false, false }, Case { LogLevel::Debug, false, true },
             Case { LogLevel::Verbose, true, true } }) {
        QTemporaryDir dir;
        // The "sub" directory does not exist yet, so the log has to create it; otherwise even the
        // error line would be missing.
        const QString path = dir.path() + QStringLiteral("/sub/Quellmark.log");
        qm::sharedLog().setUp(c.threshold, {}, path);
        writeAllLevels();
        const QString text = readLines(path).join(QLatin1Char('\n'));
        EXPECT_EQ(text.contains(QStringLiteral("verbose line")), c.verbose);
        EXPECT_EQ(text.contains(QStringLiteral("debug line")), c.debug);
        EXPECT_TRUE(text.contains(QStringLiteral("error line")));
        // Reset inside the loop, while the directory still exists, so the next threshold starts
        // with the log closed.
        qm::sharedLog().reset();
    }
}

// The program reads its settings (and cleans up beside them) before it knows where to log: what it said
// meanwhile is in the log file once that is open, with where it was said, and only once.
TEST(SharedLog, LinesWrittenBeforeSetUpGoIntoTheFileOnce)
{
    QTemporaryDir dir;
    qm::sharedLog().reset();
    qm::sharedLog().holdLinesForSetUp();
    // Gives the line number of the statement right below, so the two must stay next to each other.
    const int line = __LINE__ + 1;
    QM_INFO("early info line");
    QM_DEBUG("early debug line");
    QM_ERROR("early error line");
    const QString first = dir.path() + QStringLiteral("/first.log");
    qm::sharedLog().setUp(LogLevel::Verbose, {}, first);
    QM_INFO("later line");
    const QStringList lines = readLines(first);
    // Three lines, not four: the debug line is absent although the file is opened at Verbose. Held
    // lines are chosen by the level in force when they are said, not by the later threshold. The
    // check is fatal because the next ones index the list.
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("INFO"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("SharedLogTest.cpp:%1").arg(line))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("early info line")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("early error line")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("later line")));

    const QString second = dir.path() + QStringLiteral("/second.log");
    qm::sharedLog().setUp(LogLevel::Verbose, {}, second);
    QM_INFO("only line");
    // The held lines went to the first file and are not repeated by a second setUp().
    EXPECT_EQ(readLines(second).size(), 1);

    // Undone by a reset, as a test's own set-up is.
    qm::sharedLog().reset();
    qm::sharedLog().holdLinesForSetUp();
    QM_ERROR("dropped line");
    qm::sharedLog().reset();
    const QString third = dir.path() + QStringLiteral("/third.log");
    qm::sharedLog().setUp(LogLevel::Verbose, {}, third);
    EXPECT_TRUE(readLines(third).isEmpty());
    qm::sharedLog().reset();
}

TEST(SharedLog, LineCarriesLevelMessageFunctionFileAndLine)
{
    qm::test::LogCapture capture;
    // Must stay directly above the logging statement, whose line number it predicts.
    const int line = __LINE__ + 1;
    QM_DEBUG(QStringLiteral("New CQ with uuid ") + QStringLiteral("abc"));
    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 1);
    const QString& l = lines.front();
    EXPECT_TRUE(l.contains(QStringLiteral("DEBUG"))) << l.toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("New CQ with uuid abc")));
    EXPECT_TRUE(l.contains(QStringLiteral("SharedLogTest.cpp:%1").arg(line))) << l.toStdString();
    // TestBody is the method into which googletest's TEST macro puts the body, so it is the
    // function name the log sees here.
    EXPECT_TRUE(l.contains(QStringLiteral("TestBody"))) << l.toStdString();
}

TEST(SharedLog, LinesFromManyThreadsStayWhole)
{
    qm::test::LogCapture capture;
    std::vector<std::thread> threads;
    // Eight threads write 200 lines each, 1600 in all. A lost or split line changes that count,
    // and two lines run together fail the pattern below.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                QM_VERBOSE(QStringLiteral("thread %1 line %2 end").arg(t).arg(i));
        });
    for (auto& th : threads)
        th.join();
    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 1600);
    // A single digit is enough for the thread because t runs from 0 to 7. The end anchor catches
    // text appended by another thread.
    const QRegularExpression whole(QStringLiteral("VERBOSE .* thread \\d line \\d+ end$"));
    for (const QString& l : lines)
        ASSERT_TRUE(whole.match(l).hasMatch()) << l.toStdString();
}

// At the verbose level a busy program writes megabytes a minute: the log is bounded by rotation. The
// newest lines are in the named file, the ones before them in the numbered files, none lost between
// them, and the oldest are gone. A file left over from before, already past the size, is moved aside
// at the first line.
TEST(SharedLog, FileIsBoundedByRotation)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Quellmark.log");
    // Twice the 4096 bytes allowed below, so the very first logged line has to trigger a rotation.
    const QByteArray leftOver(8192, 'x');
    {
        // The inner scope closes the file, which puts its bytes on disk before the log opens the
        // same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(leftOver);
    }
    // At most 4096 bytes a file and three files in all, the named one included, which is why the
    // listing below ends at Quellmark.2.log.
    const qm::LogRotation rotation { 4096, 3 };
    qm::sharedLog().setUp(LogLevel::Verbose, {}, path, rotation);
    QM_VERBOSE("first line");
    qm::sharedLog().flush();
    QFile first(dir.path() + QStringLiteral("/Quellmark.1.log"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), leftOver);
    EXPECT_EQ(readLines(path).size(), 1);

    // The messages alone come to 24,890 bytes, about twice what three files of 4096 bytes can
    // hold, so the oldest lines must have been dropped.
    for (int i = 0; i < 2000; ++i)
        QM_VERBOSE(QStringLiteral("line %1 end").arg(i));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files,
        (QStringList {
            QStringLiteral("Quellmark.1.log"), QStringLiteral("Quellmark.2.log"), QStringLiteral("Quellmark.log") }));
    QStringList lines;
    // Higher numbers are older, so reading 2, then 1, then the named file joins the lines in the
    // order they were written.
    for (const QString& name :
        { QStringLiteral("Quellmark.2.log"), QStringLiteral("Quellmark.1.log"), QStringLiteral("Quellmark.log") }) {
        EXPECT_LE(QFileInfo(dir.path() + QLatin1Char('/') + name).size(), qint64(rotation.maxFileSize))
            << name.toStdString();
        lines += readLines(dir.path() + QLatin1Char('/') + name);
    }
    const QRegularExpression numbered(QStringLiteral("line (\\d+) end$"));
    ASSERT_FALSE(lines.isEmpty());
    // Counting starts at whatever line survived. If "first line" were still there, nothing would
    // be captured and the number would be 0, which the next check rejects.
    int expected = numbered.match(lines.front()).captured(1).toInt();
    EXPECT_GT(expected, 0); // the oldest lines are gone
    for (const QString& line : std::as_const(lines))
        EXPECT_EQ(numbered.match(line).captured(1).toInt(), expected++) << line.toStdString();
    EXPECT_EQ(expected, 2000);
    qm::sharedLog().reset();
}

TEST(SharedLog, ContextIsOneAddress)
{
    EXPECT_EQ(qm::settingsObserverContext(), qm::settingsObserverContext());
    EXPECT_EQ(*qm::settingsObserverContext(), 0);
}
