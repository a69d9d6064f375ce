#include "LoggerFixtures.h"
#include "TestSupport.h"

#include "logger/Logger.h"

#include <QDir>

#include <gtest/gtest.h>

#include <thread>

using namespace qm;
using namespace qm::test;

namespace {

struct Radio {
    explicit Radio(const QString& program)
    {
        p.platform.scriptRunner = &stub.runner;
        logger.emplace(p.platform, program, std::nullopt);
    }
    OsascriptStub stub;
    TestPlatform p;
    std::optional<Logger> logger;
};

} // namespace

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
        EXPECT_EQ(radio.stub.lastScript(), c.getFrequency) << c.program;
        radio.logger->setTX();
        EXPECT_EQ(radio.stub.lastScript(), c.transmit) << c.program;
        radio.logger->setRX();
        EXPECT_EQ(radio.stub.lastScript(), c.receive) << c.program;
    }
}

TEST(RadioControl, FrequencyAnswers)
{
    struct Case {
        const char* program;
        std::optional<QString> answer; // absent: the script gives no result
        QString returned;
        bool verboseLine;
    };
    const QList<Case> cases {
        { "MacLoggerDX", QStringLiteral("474.2"), QStringLiteral("474.20"), true },
        { "MacLoggerDX", QStringLiteral("474"), QStringLiteral("474.000"), true },
        { "MacLoggerDX", QString(""), QStringLiteral(".000"), true },
        { "MacLoggerDX", std::nullopt, QStringLiteral(".000"), false },
        { "RUMlog", QStringLiteral("7074"), QStringLiteral("7074"), true },
        { "RUMlogNG", QStringLiteral("7074.5"), QStringLiteral("7074.5"), true },
        { "Aether", QStringLiteral("14074000.0"), QStringLiteral("14074000.0"), true },
        { "Aether", std::nullopt, QStringLiteral(".000"), false },
    };
    for (const Case& c : cases) {
        Radio radio(QString::fromLatin1(c.program));
        LogCapture log;
        if (c.answer)
            radio.stub.answer(*c.answer);
        EXPECT_EQ(radio.logger->getRxFrequency(), c.returned) << c.program;
        EXPECT_EQ(logged(log, "VERBOSE", QStringLiteral("Returning frequency ") + c.returned), c.verboseLine)
            << c.program;
        EXPECT_EQ(countLogged(log, "ERROR"), 0);
    }
    for (const char* program : { "MacLoggerDX", "RUMlog", "RUMlogNG", "Aether" }) {
        Radio radio(QString::fromLatin1(program));
        LogCapture log;
        radio.stub.answer(QStringLiteral("7074"));
        radio.stub.fail();
        EXPECT_EQ(radio.logger->getRxFrequency(), QStringLiteral(".000"));
        EXPECT_TRUE(logged(log, "ERROR", QStringLiteral("Cannot get frequency from ") + QLatin1String(program)));
    }
}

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

TEST(RadioControl, SetFrequencyPreparation)
{
    struct Case {
        const char* program;
        QString given;
        QString prepared;
        bool sent;
    };
    const QString nbsp(QChar(0x00a0));
    const QList<Case> cases {
        { "MacLoggerDX", QStringLiteral("7") + nbsp + QStringLiteral("074,5"), QStringLiteral("7.0745"), true },
        { "MacLoggerDX", QStringLiteral("7,074.5"), QStringLiteral("7074.5"), true },
        { "MacLoggerDX", QStringLiteral(" 14 074 000 "), QStringLiteral("14074000"), true },
        { "RUMlogNG", QStringLiteral("7") + nbsp + QStringLiteral("074,5"), QStringLiteral("7074.5"), true },
        { "RUMlogNG", QStringLiteral("7.074\"; do shell script \"x"), QStringLiteral("7.074\";doshellscript\"x"),
            false },
        { "MacLoggerDX", QStringLiteral("7074a"), QStringLiteral("7074a"), false },
        { "MacLoggerDX", QStringLiteral("7074;"), QStringLiteral("7074;"), false },
    };
    for (const Case& c : cases) {
        Radio radio(QString::fromLatin1(c.program));
        LogCapture log;
        radio.logger->setRxFrequency(c.given);
        EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("Setting frequency ") + c.prepared)) << c.given.toStdString();
        std::optional<QString> expected;
        if (c.sent && QLatin1String(c.program) == QLatin1String("MacLoggerDX"))
            expected = QStringLiteral("tell application \"MacLoggerDX\"\nsetVFOandMode \"") + c.prepared
                + QStringLiteral(" \" & mode\nend tell\n");
        else if (c.sent)
            expected = QStringLiteral("tell application \"RUMlogNG\"\nset txFrequency to ") + c.prepared
                + QStringLiteral("\nend tell\n");
        EXPECT_EQ(radio.stub.lastScript(), expected) << c.given.toStdString();
    }
    for (const char* program : { "RUMlog", "Aether" }) {
        Radio radio(QString::fromLatin1(program));
        LogCapture log;
        radio.logger->setRxFrequency(QStringLiteral("7.074"));
        EXPECT_FALSE(radio.stub.lastScript());
        EXPECT_TRUE(log.lines().isEmpty());
    }
    for (const char* program : { "MacLoggerDX", "RUMlogNG" }) {
        Radio radio(QString::fromLatin1(program));
        radio.stub.fail();
        LogCapture log;
        radio.logger->setRxFrequency(QStringLiteral("7.074"));
        EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("Cannot set frequency in ") + QLatin1String(program)));
    }
}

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

TEST(RadioControl, TransmitFailuresAreLogged)
{
    for (const char* program : { "MacLoggerDX", "RUMlog", "RUMlogNG", "Aether" }) {
        Radio radio(QString::fromLatin1(program));
        LogCapture log;
        radio.logger->setTX();
        radio.logger->setRX();
        EXPECT_TRUE(log.lines().isEmpty());
        radio.stub.fail(2);
        radio.logger->setTX();
        radio.logger->setRX();
        EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("Cannot set TX in ") + QLatin1String(program)));
        EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("Cannot set RX in ") + QLatin1String(program)));
    }
}

TEST(RadioControl, CallsFromSeveralThreadsOverlapSafely)
{
    Radio radio(QStringLiteral("MacLoggerDX"));
    radio.stub.answer(QStringLiteral("14074"));
    constexpr int kThreads = 8;
    constexpr int kRounds = 3;
    std::vector<std::thread> threads;
    std::atomic<int> wrongAnswers { 0 };
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                if (radio.logger->getRxFrequency() != QLatin1String("14074.000"))
                    ++wrongAnswers;
                radio.logger->setRxFrequency(QStringLiteral("14.074"));
                radio.logger->setTX();
                radio.logger->setRX();
            }
        });
    }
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

    stub.noResult();
    r = stub.runner.run(QStringLiteral("beep"));
    EXPECT_TRUE(r.succeeded);
    EXPECT_FALSE(r.text);

    stub.fail(1);
    EXPECT_FALSE(stub.runner.run(QStringLiteral("error")).succeeded);

    // A run that takes longer than the time-out fails and leaves no process behind.
    qunsetenv("OSASCRIPT_STUB_STATUS");
    stub.sleepFor(QStringLiteral("5"));
    EXPECT_FALSE(ScriptRunner(std::chrono::milliseconds(200)).run(QStringLiteral("delay 5")).succeeded);

    // Without osascript every run fails.
    qputenv("QUELLMARK_OSASCRIPT", "/nonexistent/osascript");
    EXPECT_FALSE(stub.runner.run(QStringLiteral("beep")).succeeded);
}
