/*
 * Starts a Commander on a local port and talks to it through blocking CatClient peers, then checks
 * the bytes that come back, the calls that reach the FakeLogger and the status texts. Commands run
 * off the GUI thread, while status texts are delivered on it, so a test has to run the event loop
 * with qWaitFor() before it can see them. The server's threads use the fixture's members and must
 * end before the fixture does. A large part of the tests follows a connection that switched the
 * transmitter on, until it is off again.
 */
#include "CaseName.h"
#include "CatClient.h"
#include "FakeLogger.h"
#include "TestSupport.h"

#include "cat/CommandDispatch.h"
#include "cat/Commander.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using qm::CatCommand;
using qm::Commander;
using qm::test::CatClient;
using qm::test::commandText;
using qm::test::FakeLogger;
using qm::test::freePort;

namespace {

// One block: set the receive frequency, then ask for it. The block's commands run one after another on the
// server's one thread, so the answer is this frequency whatever other connections do meanwhile.
QByteArray ask(const QString& frequency)
{
    // The frequency may be any text, since the fake logger returns what was set. For "a" the
    // parameters are "<xcvrfreq:1>a", 13 characters. The set command has an empty reply, so one
    // answer() is all that comes back.
    return commandText(
               QStringLiteral("CmdSetFreq"), QStringLiteral("<xcvrfreq:%1>%2").arg(frequency.size()).arg(frequency))
        + commandText(QStringLiteral("CmdGetFreq"));
}

QByteArray answer(const QString& frequency)
{
    return QStringLiteral("<CmdFreq:%1>%2").arg(frequency.size()).arg(frequency).toUtf8();
}

// Collects the status texts in order of arrival. The callback points to this object, so the
// recorder has to outlive whatever may still call it.
struct StatusRecorder {
    qm::StatusCallback callback()
    {
        return [this](const std::optional<QString>& text) {
            // Once a text arrives on another thread the flag stays false, whatever follows.
            onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            // The marker keeps an absent text apart from an empty one in the recorded list.
            texts.append(text.value_or(QStringLiteral("<absent>")));
        };
    }
    QString last() const { return texts.isEmpty() ? QString() : texts.last(); }
    QStringList texts;
    bool onGuiThread = true;
};

class CommanderTest : public ::testing::Test {
protected:
    void startServer() { startServer(dispatch); }
    // A template, so that a test can pass either the shared dispatch or a handler of its own.
    template <typename Handler> void startServer(Handler handler)
    {
        // Each start takes another free port and stores it, so connected() and listening() speak
        // of the latest server.
        port = freePort();
        server = std::make_unique<Commander>(port, handler, status.callback());
        server->start();
        ASSERT_EQ(server->listenAddress(), QStringLiteral("127.0.0.1:%1").arg(port));
    }
    // The callbacks point into this fixture, so every server thread must be gone before it is: clients
    // are closed by now, and a released server ends its thread after its last connection closed.
    void TearDown() override
    {
        if (server) {
            // Taken before the server goes, since it cannot be asked afterwards. The QPointer
            // becomes null when the thread object is deleted, which is what the wait below looks
            // for.
            QPointer<QThread> thread = server->serverThread();
            server.reset();
            // qWaitFor() also processes events, so deliveries to this thread go on while it waits.
            ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 20000));
        }
        // Status texts it posted before it ended are still on their way to this fixture.
        QCoreApplication::sendPostedEvents();
    }
    QString connected() const { return QStringLiteral("WSJT-X connected to port %1").arg(port); }
    QString listening() const { return QStringLiteral("Listening on port %1").arg(port); }
    // The next bytes on the connection are exactly the reply to a fresh question: nothing came before it.
    static void expectNothingPending(CatClient& client)
    {
        // Besides the reply, this leaves two calls in the logger, setRxFrequency(probe) and
        // getRxFrequency(). Tests that compare the whole call list have to count them.
        client.send(ask(QStringLiteral("probe")));
        EXPECT_EQ(client.receive(answer(QStringLiteral("probe")).size()), answer(QStringLiteral("probe")));
    }

    std::shared_ptr<FakeLogger> logger
        = std::make_shared<FakeLogger>(QStringLiteral("DATA-U"), QStringLiteral("RUMlog"));
    // The lambda copies the shared pointer instead of capturing the fixture, so the dispatch holds
    // its own reference to the logger.
    std::shared_ptr<qm::CommandDispatch> dispatch
        = std::make_shared<qm::CommandDispatch>([logger = logger] { return logger; });
    StatusRecorder status;
    quint16 port = 0;
    // The last member, so it is destroyed before the recorder, dispatch and logger that it uses.
    std::unique_ptr<Commander> server;
};

} // namespace

TEST_F(CommanderTest, OneAndTwoCommandsInOneBlock)
{
    startServer();
    CatClient client(port);
    client.send(commandText(QStringLiteral("CmdGetFreq")));
    EXPECT_EQ(client.receive(answer(QStringLiteral("14074000")).size()), answer(QStringLiteral("14074000")));

    // A set command followed by a question in one read: the set's empty reply adds nothing.
    client.send(ask(QStringLiteral(" 7,076.000")));
    EXPECT_EQ(client.receive(answer(QStringLiteral(" 7,076.000")).size()), answer(QStringLiteral(" 7,076.000")));

    const QByteArray both = answer(QStringLiteral("a")) + QByteArray("<CmdMode:6>DATA-U");
    // Three commands in one write, the last followed by a line break that must not disturb it. The
    // two questions' replies come back in order with nothing between them.
    client.send(ask(QStringLiteral("a")) + commandText(QStringLiteral("CmdSendMode")) + "\r\n");
    EXPECT_EQ(client.receive(both.size()), both);
    expectNothingPending(client);
    EXPECT_TRUE(logger->calledOffGuiThread());
    // Limited to the first six calls because expectNothingPending() has added its own two.
    EXPECT_EQ(logger->calls().mid(0, 6),
        QStringList({ QStringLiteral("getRxFrequency()"), QStringLiteral("setRxFrequency( 7,076.000)"),
            QStringLiteral("getRxFrequency()"), QStringLiteral("setRxFrequency(a)"), QStringLiteral("getRxFrequency()"),
            QStringLiteral("getMode()") }));
}

TEST_F(CommanderTest, CommandCutByTheEndOfABlockIsLost)
{
    startServer();
    CatClient client(port);
    const QByteArray cut = commandText(QStringLiteral("CmdGetFreq"));
    // Fifteen characters are the 12 of "<command:10>" plus "Cmd", so the cut falls inside the
    // name.
    client.send(ask(QStringLiteral("first")) + cut.left(15));
    // Waiting for this answer makes sure the first part has been read before the rest is sent.
    // Read together, the two halves would form a whole command.
    EXPECT_EQ(client.receive(answer(QStringLiteral("first")).size()), answer(QStringLiteral("first")));
    // The rest is a new text: its "parameters" field follows no "command" field.
    client.send(cut.mid(15) + ask(QStringLiteral("third")));
    EXPECT_EQ(client.receive(answer(QStringLiteral("third")).size()), answer(QStringLiteral("third")));
    expectNothingPending(client);
}

TEST_F(CommanderTest, BlockIsReadUpToItsZeroByte)
{
    startServer();
    CatClient client(port);
    // The zero byte is made by count, because a string literal would end at it and add nothing.
    // What follows it in the same block must not be carried out.
    client.send(ask(QStringLiteral("kept")) + QByteArray(1, '\0') + ask(QStringLiteral("dropped")));
    EXPECT_EQ(client.receive(answer(QStringLiteral("kept")).size()), answer(QStringLiteral("kept")));
    expectNothingPending(client);
    EXPECT_FALSE(logger->calls().contains(QStringLiteral("setRxFrequency(dropped)")));
}

TEST_F(CommanderTest, InvalidUtf8IsAnsweredWithNothingAndTheNextBlockServed)
{
    startServer();
    // Capturing starts before the client sends, so that the trace of the bad block cannot be
    // missed.
    qm::test::LogCapture log;
    CatClient client(port);
    client.send(ask(QStringLiteral("bad")) + "\xFF\xFE");
    // Nothing answers this block, so the trace tells when it was read; the next block must not join it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.contains(QStringLiteral("read string: Could not process block ")); }, 20000));
    expectNothingPending(client);
    // No call for "bad": the valid commands in front of the invalid bytes were dropped with the
    // rest of their block.
    EXPECT_EQ(
        logger->calls(), QStringList({ QStringLiteral("setRxFrequency(probe)"), QStringLiteral("getRxFrequency()") }));
}

TEST_F(CommanderTest, ConnectAndCloseSetTheStatusTexts)
{
    startServer();
    {
        CatClient client(port);
        ASSERT_TRUE(client.isConnected());
        client.close();
    }
    (void)QTest::qWaitFor([&] { return status.texts.size() == 2; }, 20000);
    // Fatal checks of the count here and below keep a timed-out wait from being taken for a wrong
    // text.
    ASSERT_EQ(status.texts.size(), 2);
    EXPECT_EQ(status.texts, QStringList({ connected(), listening() }));
    EXPECT_TRUE(status.onGuiThread);
    // The closed connection has also left the server's count by the time its status text is out.
    EXPECT_EQ(server->openSocketCount(), 0);
}

TEST_F(CommanderTest, TwoConnectionsAreServedAndEitherCloseSaysListening)
{
    startServer();
    CatClient first(port);
    CatClient second(port);
    // One after the other: the two connections' commands may run at the same time, on one radio.
    second.send(ask(QStringLiteral("2")));
    EXPECT_EQ(second.receive(answer(QStringLiteral("2")).size()), answer(QStringLiteral("2")));
    first.send(ask(QStringLiteral("1")));
    EXPECT_EQ(first.receive(answer(QStringLiteral("1")).size()), answer(QStringLiteral("1")));
    (void)QTest::qWaitFor([&] { return server->openSocketCount() == 2; }, 20000);
    ASSERT_EQ(server->openSocketCount(), 2);

    first.close();
    (void)QTest::qWaitFor([&] { return status.texts.size() == 3; }, 20000);
    ASSERT_EQ(status.texts.size(), 3);
    // Closing one of two connections already reports "Listening", although the other is still open
    // and goes on being served.
    EXPECT_EQ(status.texts, QStringList({ connected(), connected(), listening() }));
    EXPECT_EQ(server->openSocketCount(), 1);
    expectNothingPending(second);
}

TEST_F(CommanderTest, RestartOnANewPortKeepsServingTheOldConnection)
{
    startServer();
    const quint16 oldPort = port;
    CatClient old(oldPort);
    old.send(ask(QStringLiteral("before")));
    EXPECT_EQ(old.receive(answer(QStringLiteral("before")).size()), answer(QStringLiteral("before")));

    // What the shell does on a changed "Listen Port": stop, drop, make a new one.
    server->stop();
    EXPECT_EQ(server->listenAddress(), std::nullopt);
    // The old server's thread outlives the server object as long as the old connection is open, so
    // it is watched through this pointer.
    QPointer<QThread> oldThread = server->serverThread();
    server.reset();
    startServer();
    ASSERT_NE(port, oldPort);

    expectNothingPending(old);
    CatClient fresh(port);
    expectNothingPending(fresh);
    // A new attempt on the old port is refused: listening has ended there even though an accepted
    // connection lives on.
    EXPECT_FALSE(CatClient(oldPort).isConnected());

    old.close();
    // The old port is spelled out because listening() now uses the new one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return status.texts.contains(QStringLiteral("Listening on port %1").arg(oldPort)); }, 20000));
    // With its last connection closed, the old server's thread has nothing left to serve and ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return oldThread.isNull(); }, 20000));
    expectNothingPending(fresh);
}

TEST_F(CommanderTest, StopLeavesAcceptedConnectionsServed)
{
    startServer();
    CatClient client(port);
    (void)QTest::qWaitFor([&] { return server->openSocketCount() == 1; }, 20000);
    // A client counts as connected once the kernel has queued it. The server's own count shows
    // that it was accepted, which it must be before stop() for the connection to survive.
    ASSERT_EQ(server->openSocketCount(), 1);
    server->stop();
    // A second stop() must change nothing.
    server->stop();
    expectNothingPending(client);
    EXPECT_EQ(server->openSocketCount(), 1);
    EXPECT_FALSE(CatClient(port).isConnected());
}

TEST(Commander, StopBeforeStartAndFailedStarts)
{
    QTcpServer holder;
    // Holds its port for the whole test, so the start on the same port below has to fail.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    qm::test::LogCapture log;

    // An empty handler and an empty callback are enough here, as no connection is ever made.
    Commander idle(freePort(), qm::CommandHandler {}, {});
    idle.stop();
    EXPECT_EQ(idle.listenAddress(), std::nullopt);

    Commander busy(holder.serverPort(), qm::CommandHandler {}, {});
    busy.start();
    EXPECT_EQ(busy.listenAddress(), std::nullopt);
    busy.stop();
    EXPECT_EQ(busy.listenAddress(), std::nullopt);

    // The sum is 66561, which cut to 16 bits would be the valid port 1025. The start has to fail
    // instead of listening on that port.
    Commander outOfRange(65536 + 1025, qm::CommandHandler {}, {});
    outOfRange.start();
    EXPECT_EQ(outOfRange.listenAddress(), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: could not create socket ...")));
}

TEST_F(CommanderTest, FiftyConnectionsOfAThousandCommandsEach)
{
    // The connections' commands run at the same time, so each question answers with its own parameter
    // text: every connection must get exactly its own answers, in its own order.
    std::atomic<int> handled { 0 };
    // This handler is called from several threads at once, hence the atomic counter. Its reply
    // repeats the parameter text, so an answer delivered to the wrong connection is noticed.
    startServer(qm::CommandHandler([&handled](const CatCommand& command) {
        ++handled;
        return qm::CommandResult { answer(command.parameters), std::nullopt };
    }));
    constexpr int kConnections = 50;
    constexpr int kCommands = 1000;
    // A peer thread writes to its own element alone, so no lock is needed; the results are read
    // after the threads are joined.
    std::vector<int> correct(kConnections, 0);
    std::vector<std::thread> peers;
    for (int c = 0; c < kConnections; ++c) {
        peers.emplace_back([this, c, &correct] {
            CatClient client(port);
            for (int i = 0; i < kCommands; ++i) {
                const QString tag = QStringLiteral("c%1n%2").arg(c).arg(i);
                client.send(commandText(QStringLiteral("CmdEcho"), tag));
                // The reply is awaited before the next command goes out, so a connection has at
                // most one question open at a time.
                if (client.receive(answer(tag).size()) == answer(tag))
                    ++correct[static_cast<size_t>(c)];
            }
            client.close();
        });
    }
    // Joining blocks the GUI thread, so the status texts pile up meanwhile and are delivered in
    // the wait that follows.
    for (auto& peer : peers)
        peer.join();
    for (int c = 0; c < kConnections; ++c)
        EXPECT_EQ(correct[static_cast<size_t>(c)], kCommands) << "connection " << c;
    EXPECT_EQ(handled.load(), kConnections * kCommands);

    (void)QTest::qWaitFor([&] { return status.texts.size() == 2 * kConnections; }, 20000);
    ASSERT_EQ(status.texts.size(), 2 * kConnections);
    // The texts are counted, not compared in order, because the 50 connections open and close in
    // no fixed sequence.
    EXPECT_EQ(status.texts.count(connected()), kConnections);
    EXPECT_EQ(status.texts.count(listening()), kConnections);
    EXPECT_EQ(server->openSocketCount(), 0);
    CatClient after(port);
    after.send(commandText(QStringLiteral("CmdEcho"), QStringLiteral("after")));
    EXPECT_EQ(after.receive(answer(QStringLiteral("after")).size()), answer(QStringLiteral("after")));
}

TEST_F(CommanderTest, RandomBytesAndOverlongTagsNeverCrash)
{
    startServer();
    qm::test::LogCapture log;
    CatClient client(port);
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    QRandomGenerator random(9);
    for (int round = 0; round < 200; ++round) {
        QByteArray noise(static_cast<qsizetype>(random.bounded(1, 2000)), Qt::Uninitialized);
        for (char& byte : noise)
            byte = static_cast<char>(random.bounded(256));
        client.send(noise);
    }
    QByteArray tags;
    // The first length does not fit 64 bits. The second is 2^64 - 1, the largest unsigned value
    // and too large for a signed one. Neither may be taken as a usable length.
    for (int i = 0; i < 20000; ++i)
        tags += "<command:99999999999999999999999999999999999><parameters:18446744073709551615>";
    client.send(tags);
    // The same idea with a length of 100,000 digits and no parameters tag behind the name.
    client.send("<command:" + QByteArray(100000, '9') + ">CmdSendFreq");
    // The server reads everything that has come as one block, so a marker read together with the noise
    // is lost with it; once a marker shows in the trace, everything sent before it has been read.
    bool caughtUp = false;
    for (int round = 0; round < 20 && !caughtUp; ++round) {
        // The number tells the rounds apart, and the closing Z keeps marker 1 from being found
        // inside marker 10.
        const QByteArray marker = QByteArray(200, 'Z') + QByteArray::number(round) + 'Z';
        client.send(marker);
        // Up to three seconds a round. If the marker was read in one block with the noise, it will
        // not show, and the next round sends another.
        for (int wait = 0; wait < 300 && !caughtUp; ++wait) {
            QTest::qWait(10);
            caughtUp = log.contains(QString::fromLatin1(marker));
        }
    }
    ASSERT_TRUE(caughtUp);
    expectNothingPending(client);
    // Just the probe's two calls: nothing in the noise or the overlong tags was taken for a
    // command that reaches the logger.
    EXPECT_EQ(
        logger->calls(), QStringList({ QStringLiteral("setRxFrequency(probe)"), QStringLiteral("getRxFrequency()") }));
}

namespace {

// Keeps the switches in their order and leaves out questions and frequency calls, so tests can
// compare the transmitter's history alone.
QStringList transmitCalls(const FakeLogger& logger)
{
    QStringList calls = logger.calls();
    calls.removeIf(
        [](const QString& call) { return call != QLatin1String("setTX()") && call != QLatin1String("setRX()"); });
    return calls;
}

// Joins the commands, each with empty parameters, into bytes for a single write.
QByteArray commands(const QStringList& names)
{
    QByteArray bytes;
    for (const QString& name : names)
        bytes += commandText(name);
    return bytes;
}

// Switches the transmitter on through 'client' and waits until that has been carried out.
void key(CatClient& client)
{
    // Commands of one connection run in order, so the reply to the question proves that the CmdTX
    // before it is done. The reply "<CmdTX:2>ON" is 9 + 2 = 11 bytes.
    client.send(commands({ QStringLiteral("CmdTX"), QStringLiteral("CmdSendTx") }));
    ASSERT_EQ(client.receive(11), QByteArray("<CmdTX:2>ON"));
}

enum class Ending { Close, Reset };

struct EndingCase {
    const char* what;
    QStringList sent;
    Ending ending;
    // The full history, including a setRX() that the server makes itself when the connection ends.
    QStringList transmitCalls;
    // Whether the log must say that the server switched off. It is false when the peer sent CmdRX
    // itself, although the calls are then the same.
    bool unkeyLine;
};

// googletest finds this overload by argument and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const EndingCase& c, std::ostream* out)
{
    *out << c.what;
}

// The first base brings the server and the recorder, the second brings GetParam().
class ConnectionEnd : public CommanderTest, public ::testing::WithParamInterface<EndingCase> { };

} // namespace

TEST_P(ConnectionEnd, TransmitterIsNeverLeftKeyed)
{
    const EndingCase& c = GetParam();
    startServer();
    qm::test::LogCapture log;
    {
        CatClient client(port);
        // The question after the commands says they have all been carried out.
        client.send(commands(c.sent + QStringList { QStringLiteral("CmdSendMode") }));
        ASSERT_EQ(client.receive(17), QByteArray("<CmdMode:6>DATA-U"));
        if (c.ending == Ending::Reset)
            client.reset();
        else
            client.close();
    }
    // The connection leaves the registry once everything it asked for, the switch-off included, is done.
    (void)QTest::qWaitFor([&] { return status.texts.size() == 2; }, 20000);
    // Two texts: connected, then listening once the connection has ended.
    ASSERT_EQ(status.texts.size(), 2);
    EXPECT_EQ(status.texts.last(), listening());
    EXPECT_EQ(transmitCalls(*logger), c.transmitCalls) << c.what;
    EXPECT_EQ(log.contains(QStringLiteral("Switching the transmitter off for 127.0.0.1:")), c.unkeyLine) << c.what;
    CatClient next(port);
    next.send(commandText(QStringLiteral("CmdSendTx")));
    // A new connection is told OFF, so the state kept by the dispatch agrees with the calls and is
    // not tied to the connection that ended.
    EXPECT_EQ(next.receive(12), QByteArray("<CmdTX:3>OFF")) << c.what;
}

// The server's switch-off depends on the last transmit command: CmdTX then CmdRX needs none, CmdRX
// then CmdTX does. Two CmdTX still lead to a single setRX(). Close and reset are treated alike,
// and a connection that never sent CmdTX leaves the transmitter alone.
INSTANTIATE_TEST_SUITE_P(Table, ConnectionEnd,
    ::testing::Values(EndingCase { "CmdTX, then the peer closes", { QStringLiteral("CmdTX") }, Ending::Close,
                          { QStringLiteral("setTX()"), QStringLiteral("setRX()") }, true },
        EndingCase { "CmdTX, then the connection is reset", { QStringLiteral("CmdTX") }, Ending::Reset,
            { QStringLiteral("setTX()"), QStringLiteral("setRX()") }, true },
        EndingCase { "CmdTX, CmdRX, then the peer closes", { QStringLiteral("CmdTX"), QStringLiteral("CmdRX") },
            Ending::Close, { QStringLiteral("setTX()"), QStringLiteral("setRX()") }, false },
        EndingCase { "CmdTX twice: one switch-off", { QStringLiteral("CmdTX"), QStringLiteral("CmdTX") }, Ending::Close,
            { QStringLiteral("setTX()"), QStringLiteral("setTX()"), QStringLiteral("setRX()") }, true },
        EndingCase { "CmdRX, CmdTX", { QStringLiteral("CmdRX"), QStringLiteral("CmdTX") }, Ending::Reset,
            { QStringLiteral("setRX()"), QStringLiteral("setTX()"), QStringLiteral("setRX()") }, true },
        EndingCase { "no transmit command", { QStringLiteral("CmdSetFreq") }, Ending::Close, {}, false },
        EndingCase {
            "a name that differs in case is no CmdTX", { QStringLiteral("CmdTx") }, Ending::Close, {}, false }),
    qm::test::CaseLabel());

TEST_F(CommanderTest, StopSwitchesTheTransmitterOffOnceAndKeepsServing)
{
    startServer();
    CatClient client(port);
    key(client);
    // What the shell does for a changed "Listen Port": stop, then drop the server.
    server->stop();
    (void)QTest::qWaitFor(
        [&] {
            // The switch-off is done off this thread, so the test polls the calls until it has
            // appeared.
            return transmitCalls(*logger) == QStringList({ QStringLiteral("setTX()"), QStringLiteral("setRX()") });
        },
        20000);
    ASSERT_EQ(transmitCalls(*logger), QStringList({ QStringLiteral("setTX()"), QStringLiteral("setRX()") }));
    expectNothingPending(client);
    client.send(commandText(QStringLiteral("CmdSendTx")));
    // The open connection sees the state change too, although it never sent CmdRX.
    EXPECT_EQ(client.receive(12), QByteArray("<CmdTX:3>OFF"));
    QPointer<QThread> thread = server->serverThread();
    server.reset();
    expectNothingPending(client);
    client.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 20000));
    // Neither dropping the server nor closing the client added a second setRX(), since stop() had
    // already dealt with this connection.
    EXPECT_EQ(transmitCalls(*logger), QStringList({ QStringLiteral("setTX()"), QStringLiteral("setRX()") }));
}

TEST_F(CommanderTest, DestructionWaitsUntilEveryKeyedConnectionIsSwitchedOff)
{
    startServer();
    CatClient keyed(port);
    CatClient idle(port);
    key(keyed);
    // The second connection never switches the transmitter on, so the history below must hold one
    // setRX(), not two.
    expectNothingPending(idle);
    // The program quits: the server goes without being stopped first, and the switch-off must be done by
    // the time it has gone, since the process may end right after.
    QPointer<QThread> thread = server->serverThread();
    server.reset();
    // Checked at once, with no wait in between: the destructor itself has to block until the
    // switch-off is done.
    EXPECT_EQ(transmitCalls(*logger), QStringList({ QStringLiteral("setTX()"), QStringLiteral("setRX()") }));
    keyed.close();
    idle.close();
    // TearDown() skips its wait when the server is already gone, so the test waits for the thread
    // here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 20000));
    EXPECT_EQ(transmitCalls(*logger), QStringList({ QStringLiteral("setTX()"), QStringLiteral("setRX()") }));
}

TEST_F(CommanderTest, DestructionGivesUpOnASwitchOffThatHangs)
{
    startServer();
    qm::test::LogCapture log;
    CatClient client(port);
    key(client);
    // Set after key(), so that it is the server's own switch-off that gets stuck, until release()
    // is called.
    logger->hang(QStringLiteral("setRX"));
    QPointer<QThread> thread = server->serverThread();
    // Returns although the switch-off does not finish; what could not be done is logged.
    server.reset();
    EXPECT_TRUE(logger->waitUntilHanging());
    EXPECT_TRUE(
        log.contains(QStringLiteral("The CAT server stops before every connection has switched the transmitter off")));
    // The stuck call must be let go before the wait below, or the server's thread could not end.
    logger->release();
    client.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 20000));
}

TEST_F(CommanderTest, FailedSwitchKeepsTheStateAndWarnsInTheStatusTextUntilASwitchSucceeds)
{
    startServer();
    CatClient client(port);
    key(client);
    // A standing warning is appended to the normal status text behind a dash.
    const QString warned
        = connected() + QStringLiteral(" \u2014 Cannot set RX in RUMlog: the radio may be transmitting");

    logger->failSwitches(false, true);
    client.send(commands({ QStringLiteral("CmdRX"), QStringLiteral("CmdSendTx") }));
    // Still ON, because the switch to receive failed and the state follows what was carried out.
    EXPECT_EQ(client.receive(11), QByteArray("<CmdTX:2>ON"));
    (void)QTest::qWaitFor([&] { return status.last() == warned; }, 20000);
    ASSERT_EQ(status.last(), warned);

    // Another connection coming and going does not hide the warning.
    {
        CatClient other(port);
        expectNothingPending(other);
        other.close();
    }
    (void)QTest::qWaitFor([&] { return status.texts.size() == 4; }, 20000);
    // The four texts are connected, the same with the warning, the warned text again for the
    // second connection, and listening with the warning after it closed.
    ASSERT_EQ(status.texts.size(), 4);
    EXPECT_EQ(status.texts.mid(2),
        QStringList({ warned,
            listening() + QStringLiteral(" \u2014 Cannot set RX in RUMlog: the radio may be transmitting") }));

    logger->failSwitches(false, false);
    client.send(commands({ QStringLiteral("CmdRX"), QStringLiteral("CmdSendTx") }));
    EXPECT_EQ(client.receive(12), QByteArray("<CmdTX:3>OFF"));
    (void)QTest::qWaitFor([&] { return status.last() == listening(); }, 20000);
    ASSERT_EQ(status.last(), listening());
    // The successful switch adds one text, the last one without its warning. It still says
    // listening, because that was the latest connection event, although this client is open.
    EXPECT_EQ(status.texts.size(), 5);
}

TEST_F(CommanderTest, AHangingScriptHoldsUpOnlyItsOwnConnection)
{
    startServer();
    CatClient waiting(port);
    CatClient hanging(port);
    logger->hang(QStringLiteral("setTX"));
    // Its own question waits behind its CmdTX.
    hanging.send(commands({ QStringLiteral("CmdTX"), QStringLiteral("CmdSendMode") }));
    // Makes sure the script is stuck before the other connections are tried and timed.
    ASSERT_TRUE(logger->waitUntilHanging());

    // While that script still hangs, a connection that was open and a new one are each served, one reply
    // per command in the order sent. The bound is generous for a loaded machine; the figure is in bench/.
    const QByteArray questions
        = commands({ QStringLiteral("CmdSendMode"), QStringLiteral("CmdSendSplit"), QStringLiteral("CmdSendTXFreq") });
    const QByteArray replies = "<CmdMode:6>DATA-U<CmdSplit:3>OFF<CmdTXFreq:4>.000";
    QElapsedTimer served;
    served.start();
    waiting.send(questions);
    EXPECT_EQ(waiting.receive(replies.size()), replies);
    CatClient fresh(port);
    fresh.send(questions + commandText(QStringLiteral("CmdSendTx")));
    // OFF, although a CmdTX is under way: the state changes when a switch has been carried out,
    // not when it is asked for.
    EXPECT_EQ(fresh.receive(replies.size() + 12), replies + "<CmdTX:3>OFF");
    EXPECT_LT(served.elapsed(), 2000);

    logger->release();
    // The question queued behind the CmdTX is answered once that returns, not dropped.
    EXPECT_EQ(hanging.receive(17), QByteArray("<CmdMode:6>DATA-U"));
    hanging.send(commandText(QStringLiteral("CmdSendTx")));
    EXPECT_EQ(hanging.receive(11), QByteArray("<CmdTX:2>ON"));
    EXPECT_EQ(logger->calls().count(QStringLiteral("setTX()")), 1);
}

TEST_F(CommanderTest, TenMegabyteBurstIsAnsweredWhole)
{
    startServer();
    CatClient client(port);
    const QByteArray question = commandText(QStringLiteral("CmdSendMode"));
    const QByteArray reply = "<CmdMode:6>DATA-U";
    // A question is 37 bytes, so 10,485,760 / 37 gives 283,398 whole questions. Their replies of
    // 17 bytes come to 4,817,766 bytes.
    const qsizetype count = 10 * 1024 * 1024 / question.size();
    // send() returns once some bytes are written. The socket sends the rest while receive() waits,
    // so both directions keep moving.
    client.send(question.repeated(count));
    const QByteArray replies = client.receive(reply.size() * count);
    // Checked before the contents, so that a short result shows how many replies came.
    EXPECT_EQ(replies.size() / reply.size(), count);
    EXPECT_EQ(replies, reply.repeated(count));
    expectNothingPending(client);
}

TEST_F(CommanderTest, ListenBacklogHoldsFiftyPendingConnections)
{
    startServer();
    // The kernel reports a listening socket's backlog as "tcpi_sacked" of its TCP_INFO.
    std::optional<unsigned> backlog;
    // Linux lists the process's open descriptors here by number. Sockets appear as links to no
    // ordinary file, so the System filter is needed to see them.
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System)) {
        bool number = false;
        const int fd = entry.fileName().toInt(&number);
        sockaddr_in address {};
        socklen_t length = sizeof address;
        int listening = 0;
        socklen_t flagLength = sizeof listening;
        // The tests run from cheap to specific, and the first that fails skips the entry.
        // getsockname() fails for descriptors that are not sockets, ntohs() turns the port into
        // host order before it is compared, and SO_ACCEPTCONN keeps just a socket that listens.
        if (!number || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0
            || address.sin_family != AF_INET || ntohs(address.sin_port) != port
            || getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) != 0 || !listening)
            continue;
        tcp_info info {};
        socklen_t infoLength = sizeof info;
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoLength) == 0)
            backlog = info.tcpi_sacked;
    }
    // Without a match there is no value to read, so the test stops here.
    ASSERT_TRUE(backlog);
    EXPECT_GE(*backlog, 50u);
}
