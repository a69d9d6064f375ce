/*
 * Checks the AppleScript texts that Logger sends to four logging programs for frequency, mode and
 * transmit control, and how it turns answers and failures into return values and log lines. Each
 * radio test builds a Radio, whose logger runs its scripts through a stub instead of the real
 * osascript. The test sets up an answer or a failure first, calls the logger, then compares the
 * recorded script, the returned text and the captured log. The last two tests leave the logger out
 * and drive ScriptRunner directly through success, exit status, time-out and a command that can't
 * be started.
 */
#include "LoggerFixtures.h"
#include "TestSupport.h"

#include "logger/Logger.h"
#include "logger/QsoTemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace qm;
using namespace qm::test;

namespace {

// Ties a logger for one program name to its own script stub. Members are destroyed in reverse
// order, so the logger goes first and the runner that the platform points to outlives it; keep
// stub and p above logger.
struct Radio {
    explicit Radio(const QString& program)
    {
        // The runner has to be in the platform before the logger is built from it. That is why
        // logger is an optional filled in the body: a plain member would be constructed before
        // this assignment.
        p.platform.scriptRunner = &stub.runner;
        logger.emplace(p.platform, program, std::nullopt);
    }
    OsascriptStub stub;
    TestPlatform p;
    std::optional<Logger> logger;
};

} // namespace

// Scripts are compared character by character, so line ends count too: the RUMlogNG question has
// no newline after "end tell", the other three have one. The questions to MacLoggerDX and Aether
// multiply by 1000 inside the script, so what comes back is already scaled.
TEST(RadioControl, FixedScripts)
{
    struct Case {
        const char* program;
        QString getFrequency, transmit, receive;
    };
    const QList<Case> cases {
        { "MacLoggerDX", QStringLiteral("tell application \"MacLoggerDX\"\nget (frequency as real) * 1000\nend tell\n"),
            QStringLiteral("tell application \"MacLoggerDX\"\nsetPTT \"ON\"\nend tell\n"),
            QStringLiteral("tell application \"MacLoggerDX\"\nsetPTT \"OFF\"\nend tell\n") },
        { "RUMlog", QStringLiteral("tell application \"RUMlog\"\ngetFrequency\nend tell\n"),
            QStringLiteral("tell application \"RUMlog\"\nTxOn\nend tell\n"),
            QStringLiteral("tell application \"RUMlog\"\nTxOff\nend tell\n") },
        { "RUMlogNG", QStringLiteral("tell application \"RUMlogNG\"\nget frequency\nend tell"),
            QStringLiteral("tell application \"RUMlogNG\"\nTxOn\nend tell\n"),
            QStringLiteral("tell application \"RUMlogNG\"\nTxOff\nend tell\n") },
        { "Aether", QStringLiteral("tell application \"Aether\"\nrig frequency * 1000\nend tell\n"),
            QStringLiteral("tell application \"Aether\"\nkey transmitter \"yes\"\nend tell\n"),
            QStringLiteral("tell application \"Aether\"\nkey transmitter \"no\"\nend tell\n") },
    };
    for (const Case& c : cases) {
        Radio radio(QString::fromLatin1(c.program));
        radio.stub.answer(QStringLiteral("7074"));
        radio.logger->getRxFrequency();
        // lastScript gives the latest run only, so each call has to be checked before the next one
        // is made.
        EXPECT_EQ(radio.stub.lastScript(), c.getFrequency) << c.program;
        radio.logger->setTX();
        EXPECT_EQ(radio.stub.lastScript(), c.transmit) << c.program;
        radio.logger->setRX();
        EXPECT_EQ(radio.stub.lastScript(), c.receive) << c.program;
    }
}

// Three outcomes are kept apart: a usable number is returned and logged at VERBOSE, a script
// without a result gives ".000" silently, and an answer that is no number gives ".000" with an
// ERROR line.
TEST(RadioControl, FrequencyAnswers)
{
    struct Case {
        const char* program;
        std::optional<QString> answer; // absent: the script gives no result
        QString returned;
        bool noNumber = false; // a failed question: logged at ERROR, no "Returning frequency " line
    };
    // MacLoggerDX answers are padded: text with a point gets one more zero ("474.2" becomes
    // "474.20"), text without one gets ".000" ("474" becomes "474.000"). The exponent is resolved
    // first, so "1.4074055E+4" turns into 14074.055 and then "14074.0550". The other three
    // programs' numbers come back unpadded, and only the exponent form is rewritten: "1.4074E+4"
    // gives "14074".
    const QList<Case> cases {
        { "MacLoggerDX", QStringLiteral("474.2"), QStringLiteral("474.20") },
        { "MacLoggerDX", QStringLiteral("474"), QStringLiteral("474.000") },
        { "MacLoggerDX", std::nullopt, QStringLiteral(".000") },
        { "RUMlog", QStringLiteral("7074"), QStringLiteral("7074") },
        { "RUMlogNG", QStringLiteral("7074.5"), QStringLiteral("7074.5") },
        { "Aether", QStringLiteral("14074000.0"), QStringLiteral("14074000.0") },
        { "Aether", std::nullopt, QStringLiteral(".000") },
        // A real of 10,000 or more comes in exponent form and is read as the number it is; a program
        // without an answer says "missing value", which is no number.
        { "MacLoggerDX", QStringLiteral("14074.0"), QStringLiteral("14074.00") },
        { "MacLoggerDX", QStringLiteral("1.4074E+4"), QStringLiteral("14074.000") },
        { "MacLoggerDX", QStringLiteral("1.4074055E+4"), QStringLiteral("14074.0550") },
        { "MacLoggerDX", QStringLiteral("7.074"), QStringLiteral("7.0740") },
        { "MacLoggerDX", QStringLiteral("missing value"), QStringLiteral(".000"), true },
        { "MacLoggerDX", QString(""), QStringLiteral(".000"), true },
        { "RUMlogNG", QStringLiteral("14074.0"), QStringLiteral("14074.0") },
        { "RUMlogNG", QStringLiteral("1.4074E+4"), QStringLiteral("14074") },
        { "RUMlogNG", QStringLiteral("7.074"), QStringLiteral("7.074") },
        { "RUMlogNG", QStringLiteral("missing value"), QStringLiteral(".000"), true },
        { "RUMlogNG", QString(""), QStringLiteral(".000"), true },
        { "RUMlog", QStringLiteral("1.4074E+4"), QStringLiteral("14074") },
        { "Aether", QStringLiteral("1.4074E+7"), QStringLiteral("14074000") },
        { "Aether", QStringLiteral("7,074"), QStringLiteral(".000"), true },
    };
    for (const Case& c : cases) {
        const std::string what
            = std::string(c.program) + " " + c.answer.value_or(QStringLiteral("<none>")).toStdString();
        Radio radio(QString::fromLatin1(c.program));
        LogCapture log;
        // Without an answer the stub stays as it was built, which stands for a script that yields
        // no result.
        if (c.answer)
            radio.stub.answer(*c.answer);
        EXPECT_EQ(radio.logger->getRxFrequency(), c.returned) << what;
        // The VERBOSE line must appear exactly when a number was read. For a row such as "missing
        // value" this also proves that the ".000" handed back is not reported as a frequency.
        EXPECT_EQ(logged(log, "VERBOSE", QStringLiteral("Returning frequency ") + c.returned), c.answer && !c.noNumber)
            << what;
        // The count catches a stray second error as well as an error in a row that should have
        // none.
        EXPECT_EQ(countLogged(log, "ERROR"), c.noNumber ? 1 : 0) << what;
        // A row with noNumber set must have an answer, because the expected message dereferences
        // it.
        if (c.noNumber) {
            EXPECT_TRUE(logged(log, "ERROR",
                QStringLiteral("Cannot get frequency from ") + QLatin1String(c.program)
                    + QStringLiteral(": it answered \"") + *c.answer + QLatin1Char('"')))
                << what;
        }
    }
    // The stub holds a good answer and a failure at once. The failure has to win: returning 7074
    // here would mean that the exit status was ignored.
    for (const char* program : { "MacLoggerDX", "RUMlog", "RUMlogNG", "Aether" }) {
        Radio radio(QString::fromLatin1(program));
        LogCapture log;
        radio.stub.answer(QStringLiteral("7074"));
        radio.stub.fail();
        EXPECT_EQ(radio.logger->getRxFrequency(), QStringLiteral(".000"));
        EXPECT_TRUE(logged(log, "ERROR", QStringLiteral("Cannot get frequency from ") + QLatin1String(program)));
    }
}

// Program names are matched with their case, so "macloggerdx" behaves like "None": setters do
// nothing, the question gives ".000", and neither a script nor a log line results.
TEST(RadioControl, NoLoggingProgramRunsNothing)
{
    for (const char* program : { "None", "", "macloggerdx" }) {
        Radio radio(QString::fromLatin1(program));
        LogCapture log;
        EXPECT_EQ(radio.logger->getRxFrequency(), QStringLiteral(".000"));
        radio.logger->setRxFrequency(QStringLiteral("7.074"));
        radio.logger->setMode(QStringLiteral("USB"));
        radio.logger->setTX();
        radio.logger->setRX();
        EXPECT_FALSE(radio.stub.lastScript()) << program;
        EXPECT_TRUE(log.lines().isEmpty());
    }
}

// These three answers are constants that don't depend on the program, and the two setters are
// accepted without effect. The check on lastScript at the end covers all five calls, since any
// script run by one of them would have been recorded.
TEST(RadioControl, FixedAnswersForEveryProgram)
{
    for (const char* program : { "MacLoggerDX", "RUMlog", "RUMlogNG", "Aether", "None" }) {
        Radio radio(QString::fromLatin1(program));
        LogCapture log;
        EXPECT_EQ(radio.logger->getTxFrequency(), QStringLiteral(".000"));
        EXPECT_EQ(radio.logger->getSplit(), QStringLiteral("OFF"));
        EXPECT_EQ(radio.logger->getMode(), QStringLiteral("DATA-U"));
        radio.logger->setTxFrequency(QStringLiteral("7.074"));
        radio.logger->setSplit(QStringLiteral("ON"));
        EXPECT_FALSE(radio.stub.lastScript());
        EXPECT_TRUE(log.lines().isEmpty());
    }
}

// Each given text goes to both programs that can be tuned this way, and either the exact script or
// no script at all is expected. The two prepare the text differently, so a row may be good for one
// and refused by the other.
TEST(RadioControl, SetFrequencyScripts)
{
    const QString nbsp(QChar(0x00a0));
    struct Case {
        QString given;
        std::optional<QString> macLoggerDX; // the frequency in the script; nothing: no script
        std::optional<QString> rumlogNG;
    };
    // WSJT-X writes kilohertz, right-aligned, with grouping commas. MacLoggerDX takes the kilohertz as a
    // plain number; RUMlogNG takes megahertz.
    const QList<Case> cases {
        { QStringLiteral(" 7,074.000"), QStringLiteral("7074.000"), QStringLiteral("7.074") },
        { QStringLiteral("14,074.000"), QStringLiteral("14074.000"), QStringLiteral("14.074") },
        { QStringLiteral("14074.00"), QStringLiteral("14074.00"), QStringLiteral("14.074") },
        { QStringLiteral("1,296,174.000"), QStringLiteral("1296174.000"), QStringLiteral("1296.174") },
        { QStringLiteral("14,074.055"), QStringLiteral("14074.055"), QStringLiteral("14.074055") },
        { QStringLiteral("   474.200"), QStringLiteral("474.200"), QStringLiteral("0.4742") },
        { QStringLiteral(""), std::nullopt, std::nullopt },
        { QStringLiteral("abc"), std::nullopt, std::nullopt },
        // MacLoggerDX's own preparation stays: a no-break space becomes the point.
        { QStringLiteral("7") + nbsp + QStringLiteral("074,5"), QStringLiteral("7.0745"), std::nullopt },
        { QStringLiteral(" 14 074 000 "), QStringLiteral("14074000"), QStringLiteral("14074") },
        // Not a number once prepared: nothing that could change what the script does goes into it.
        { QStringLiteral("7,074.000.5"), std::nullopt, std::nullopt },
        { QStringLiteral("7,07.000"), QStringLiteral("707.000"), std::nullopt },
        { QStringLiteral("7074a"), std::nullopt, std::nullopt },
        { QStringLiteral("7074;"), std::nullopt, std::nullopt },
        { QStringLiteral("7.074\"; do shell script \"x"), std::nullopt, std::nullopt },
        { QStringLiteral("7.074\nend tell"), std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        for (const auto& [program, sent] :
            { std::pair { "MacLoggerDX", c.macLoggerDX }, std::pair { "RUMlogNG", c.rumlogNG } }) {
            const std::string what = std::string(program) + " '" + c.given.toStdString() + "'";
            Radio radio(QString::fromLatin1(program));
            LogCapture log;
            radio.logger->setRxFrequency(c.given);
            // Stays absent for a refused text, so the one comparison below checks both the wording
            // of a script and that none was run.
            std::optional<QString> expected;
            // The space before the closing quote belongs to the script: AppleScript joins the two
            // parts, so "7074.000 " and mode USB arrive as "7074.000 USB".
            if (sent && QLatin1String(program) == QLatin1String("MacLoggerDX"))
                expected = QStringLiteral("tell application \"MacLoggerDX\"\nsetVFOandMode \"") + *sent
                    + QStringLiteral(" \" & mode\nend tell\n");
            else if (sent)
                expected = QStringLiteral("tell application \"RUMlogNG\"\nset txFrequency to ") + *sent
                    + QStringLiteral("\nend tell\n");
            EXPECT_EQ(radio.stub.lastScript(), expected) << what;
            if (sent) {
                EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("Setting frequency ") + *sent)) << what;
            } else {
                // The error quotes the text as it was given, escaped, and not as it looks after
                // preparation.
                EXPECT_TRUE(logged(log, "ERROR",
                    QStringLiteral("Cannot set frequency in ") + QLatin1String(program)
                        + QStringLiteral(": no frequency in \"") + QsoTemplate::escape(c.given) + QLatin1Char('"')))
                    << what;
            }
        }
    }
    // These two programs get no script for setting the frequency, and the request is dropped
    // without a log line rather than treated as an error.
    for (const char* program : { "RUMlog", "Aether" }) {
        Radio radio(QString::fromLatin1(program));
        LogCapture log;
        radio.logger->setRxFrequency(QStringLiteral("7.074"));
        EXPECT_FALSE(radio.stub.lastScript());
        EXPECT_TRUE(log.lines().isEmpty());
    }
    // A good frequency whose script fails is logged at DEBUG only, unlike the ERROR for a text
    // without a frequency.
    for (const char* program : { "MacLoggerDX", "RUMlogNG" }) {
        Radio radio(QString::fromLatin1(program));
        radio.stub.fail();
        LogCapture log;
        radio.logger->setRxFrequency(QStringLiteral("7.074"));
        EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("Cannot set frequency in ") + QLatin1String(program)));
    }
}

// Only the exact spelling "DATA-U" is translated, to "Data"; "data-u" passes through unchanged.
// Quotes and backslashes are escaped, since the mode ends up inside an AppleScript string and a
// bare quote would end it early: a"b\c is sent as a\"b\\c.
TEST(RadioControl, SetModeForMacLoggerDXOnly)
{
    const QList<std::pair<QString, QString>> cases {
        { QStringLiteral("DATA-U"), QStringLiteral("Data") },
        { QStringLiteral("data-u"), QStringLiteral("data-u") },
        { QStringLiteral("USB"), QStringLiteral("USB") },
        { QStringLiteral("a\"b\\c"), QStringLiteral("a\\\"b\\\\c") },
    };
    for (const auto& [mode, sent] : cases) {
        Radio radio(QStringLiteral("MacLoggerDX"));
        LogCapture log;
        radio.logger->setMode(mode);
        EXPECT_EQ(radio.stub.lastScript(),
            QStringLiteral("tell application \"MacLoggerDX\"\nsetVFOandMode frequency & \" ") + sent
                + QStringLiteral("\"\nend tell\n"));
        EXPECT_TRUE(log.lines().isEmpty());
    }
    // The mode is ignored for the other programs, even the one that MacLoggerDX translates.
    for (const char* program : { "RUMlog", "RUMlogNG", "Aether" }) {
        Radio radio(QString::fromLatin1(program));
        radio.logger->setMode(QStringLiteral("DATA-U"));
        EXPECT_FALSE(radio.stub.lastScript());
    }
    Radio radio(QStringLiteral("MacLoggerDX"));
    radio.stub.fail();
    LogCapture log;
    radio.logger->setMode(QStringLiteral("DATA-U"));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("Cannot set mode in MacLoggerDX")));
}

// The return value tells the caller whether the script succeeded, and an ERROR line names the
// program and the switch that failed.
TEST(RadioControl, TransmitSwitchesTellWhetherTheyWereCarriedOut)
{
    for (const char* program : { "MacLoggerDX", "RUMlog", "RUMlogNG", "Aether" }) {
        Radio radio(QString::fromLatin1(program));
        LogCapture log;
        EXPECT_TRUE(radio.logger->setTX());
        EXPECT_TRUE(radio.logger->setRX());
        // This has to come before the failures, because the same capture then collects their
        // errors.
        EXPECT_TRUE(log.lines().isEmpty());
        // A failed switch may leave the transmitter on: the operator must be able to see it in the log.
        radio.stub.fail(2);
        EXPECT_FALSE(radio.logger->setTX());
        EXPECT_FALSE(radio.logger->setRX());
        EXPECT_TRUE(logged(log, "ERROR", QStringLiteral("Cannot set TX in ") + QLatin1String(program)));
        EXPECT_TRUE(logged(log, "ERROR", QStringLiteral("Cannot set RX in ") + QLatin1String(program)));
    }
    // Without a logging program nothing runs, so nothing fails.
    Radio none(QStringLiteral("None"));
    none.stub.fail(2);
    EXPECT_TRUE(none.logger->setTX());
    EXPECT_TRUE(none.logger->setRX());
}

// Eight threads share one logger and one stub. Each of the 8 * 3 = 24 rounds runs four scripts, so
// 96 must be recorded; a lower count would mean that overlapping calls lost or overwrote a script.
TEST(RadioControl, CallsFromSeveralThreadsOverlapSafely)
{
    Radio radio(QStringLiteral("MacLoggerDX"));
    radio.stub.answer(QStringLiteral("14074"));
    constexpr int kThreads = 8;
    constexpr int kRounds = 3;
    std::vector<std::thread> threads;
    // Atomic because all threads may count at the same time.
    std::atomic<int> wrongAnswers { 0 };
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                if (radio.logger->getRxFrequency() != QLatin1String("14074.000"))
                    ++wrongAnswers;
                // The value goes into the script as 14.074: MacLoggerDX gets the number unscaled,
                // whatever its size.
                radio.logger->setRxFrequency(QStringLiteral("14.074"));
                radio.logger->setTX();
                radio.logger->setRX();
            }
        });
    }
    // The lambdas hold references to locals of this test, so every thread must have ended before
    // the counter and the scripts are read.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrongAnswers, 0);
    const QStringList scripts = radio.stub.allScripts();
    EXPECT_EQ(scripts.size(), kThreads * kRounds * 4);
    EXPECT_EQ(scripts.count(QStringLiteral("tell application \"MacLoggerDX\"\nsetPTT \"ON\"\nend tell\n")),
        kThreads * kRounds);
    EXPECT_EQ(
        scripts.count(QStringLiteral("tell application \"MacLoggerDX\"\nsetVFOandMode \"14.074 \" & mode\nend tell\n")),
        kThreads * kRounds);
}

// The steps share one stub and build on its state, so their order matters.
TEST(ScriptRunner, RunsAndFailsCleanly)
{
    OsascriptStub stub;
    stub.answer(QStringLiteral("two\nlines"));
    ScriptResult r = stub.runner.run(QStringLiteral("return 1\n"));
    EXPECT_TRUE(r.succeeded);
    EXPECT_EQ(r.text, QStringLiteral("two\nlines"));
    EXPECT_EQ(stub.lastScript(), QStringLiteral("return 1\n"));

    stub.answer(QString(""));
    r = stub.runner.run(QStringLiteral("return \"\""));
    EXPECT_TRUE(r.succeeded);
    EXPECT_EQ(r.text, QString(""));

    // A script may succeed and still give no result. text is then absent, which differs from a
    // text that is there but empty.
    stub.noResult();
    r = stub.runner.run(QStringLiteral("beep"));
    EXPECT_TRUE(r.succeeded);
    EXPECT_FALSE(r.text);

    // A failed run says why: the last line osascript wrote to its error output, else its exit status.
    stub.fail(1);
    r = stub.runner.run(QStringLiteral("error"));
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(r.error, stub.runner.command() + QStringLiteral(" ended with exit status 1"));
    // The error output has two lines, and only the last one may end up in the error.
    stub.fail(1, QStringLiteral("12:20: syntax error\nexecution error: RUMlog got an error: not running. (-600)"));
    EXPECT_EQ(stub.runner.run(QStringLiteral("error")).error,
        QStringLiteral("execution error: RUMlog got an error: not running. (-600)"));

    // A run that takes longer than the time-out fails and leaves no process behind.
    qunsetenv("OSASCRIPT_STUB_STATUS");
    qunsetenv("OSASCRIPT_STUB_ERROR");
    stub.sleepFor(QStringLiteral("5"));
    // The time-out is fixed when a runner is built, hence a new one here. 200 ms is far below the
    // stub's sleep and is reported in seconds, as 0.2.
    r = ScriptRunner(std::chrono::milliseconds(200)).run(QStringLiteral("delay 5"));
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(r.error, QStringLiteral("no answer within 0.2 s"));

    // Without osascript every run fails.
    qputenv("QUELLMARK_OSASCRIPT", "/nonexistent/osascript");
    r = stub.runner.run(QStringLiteral("beep"));
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(r.error, QStringLiteral("/nonexistent/osascript is not installed on this computer"));
}

// A command that isn't there is said to be missing, by the name the program runs it by; one that is there
// and can't be started keeps what the system said of it.
TEST(ScriptRunner, AMissingCommandIsSaidToBeMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emptyFolder = dir.filePath(QStringLiteral("empty"));
    const QString lockedFolder = dir.filePath(QStringLiteral("locked"));
    const QString locked = lockedFolder + QStringLiteral("/osascript");
    ASSERT_TRUE(QDir().mkpath(emptyFolder));
    ASSERT_TRUE(QDir().mkpath(lockedFolder));
    // Apart from the missing execute permission this would be a proper script, so the permission
    // is what stops it.
    QFile file(locked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)); // not executable

    // path replaces the whole of PATH, so an osascript installed on the test computer can't be
    // found by accident.
    struct Case {
        const char* what;
        std::optional<QString> chosen; // $QUELLMARK_OSASCRIPT; absent: unset
        QString path; // $PATH
        QString error; // the whole error, or how it starts
        bool whole;
    };
    // The command is named as it was chosen: a path in full, a bare name as it is. In the row with
    // two folders the search has to go past the empty one and find the locked file in the second.
    const QList<Case> cases {
        { "osascript in no folder of PATH", std::nullopt, emptyFolder,
            QStringLiteral("osascript is not installed on this computer"), true },
        { "no PATH folder exists", std::nullopt, dir.filePath(QStringLiteral("gone")),
            QStringLiteral("osascript is not installed on this computer"), true },
        { "a chosen file that is missing", dir.filePath(QStringLiteral("gone/osascript")), emptyFolder,
            dir.filePath(QStringLiteral("gone/osascript")) + QStringLiteral(" is not installed on this computer"),
            true },
        { "a chosen name in no folder of PATH", QStringLiteral("quellmark-osascript"), emptyFolder,
            QStringLiteral("quellmark-osascript is not installed on this computer"), true },
        { "a chosen file that can't be run", locked, emptyFolder, locked + QStringLiteral(" could not be started ("),
            false },
        { "osascript in PATH that can't be run", std::nullopt, emptyFolder + u':' + lockedFolder,
            QStringLiteral("osascript could not be started ("), false },
        { "a chosen folder", dir.path(), emptyFolder, dir.path() + QStringLiteral(" could not be started ("), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An optional lets both branches build the override while it still lives until the end of
        // the row, past the run.
        std::optional<EnvOverride> chosen;
        if (c.chosen)
            chosen.emplace("QUELLMARK_OSASCRIPT", c.chosen->toUtf8());
        else
            chosen.emplace("QUELLMARK_OSASCRIPT");
        EnvOverride path("PATH", c.path.toUtf8());
        const ScriptResult r = ScriptRunner(std::chrono::seconds(10)).run(QStringLiteral("beep"));
        EXPECT_FALSE(r.succeeded);
        EXPECT_FALSE(r.text);
        // The text in the parentheses comes from the system and may differ, so only the part
        // before it is compared.
        if (c.whole) {
            EXPECT_EQ(r.error, c.error);
        } else {
            EXPECT_TRUE(r.error.startsWith(c.error)) << r.error.toStdString();
            EXPECT_FALSE(r.error.contains(QStringLiteral("not installed"))) << r.error.toStdString();
        }
    }
}
