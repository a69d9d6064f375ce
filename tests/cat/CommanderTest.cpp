#include "CatClient.h"
#include "FakeLogger.h"
#include "TestSupport.h"

#include "cat/CommandDispatch.h"
#include "cat/Commander.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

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
    return commandText(
               QStringLiteral("CmdSetFreq"), QStringLiteral("<xcvrfreq:%1>%2").arg(frequency.size()).arg(frequency))
        + commandText(QStringLiteral("CmdGetFreq"));
}

QByteArray answer(const QString& frequency)
{
    return QStringLiteral("<CmdFreq:%1>%2").arg(frequency.size()).arg(frequency).toUtf8();
}

struct StatusRecorder {
    qm::StatusCallback callback()
    {
        return [this](const std::optional<QString>& text) {
            onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            texts.append(text.value_or(QStringLiteral("<absent>")));
        };
    }
    QStringList texts;
    bool onGuiThread = true;
};

class CommanderTest : public ::testing::Test {
protected:
    void startServer()
    {
        port = freePort();
        server = std::make_unique<Commander>(port, dispatch, status.callback());
        server->start();
        ASSERT_EQ(server->listenAddress(), QStringLiteral("127.0.0.1:%1").arg(port));
    }
    // The callbacks point into this fixture, so every server thread must be gone before it is: clients
    // are closed by now, and a released server ends its thread after its last connection closed.
    void TearDown() override
    {
        if (!server)
            return;
        QPointer<QThread> thread = server->serverThread();
        server.reset();
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 20000);
        // Status texts it posted before it ended are still on their way to this fixture.
        QCoreApplication::sendPostedEvents();
    }
    QString connected() const { return QStringLiteral("WSJT-X connected to port %1").arg(port); }
    QString listening() const { return QStringLiteral("Listening on port %1").arg(port); }
    // The next bytes on the connection are exactly the reply to a fresh question: nothing came before it.
    static void expectNothingPending(CatClient& client)
    {
        client.send(ask(QStringLiteral("probe")));
        EXPECT_EQ(client.receive(answer(QStringLiteral("probe")).size()), answer(QStringLiteral("probe")));
    }

    std::shared_ptr<FakeLogger> logger = std::make_shared<FakeLogger>();
    std::shared_ptr<qm::CommandDispatch> dispatch
        = std::make_shared<qm::CommandDispatch>([logger = logger] { return logger; });
    StatusRecorder status;
    quint16 port = 0;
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
    client.send(ask(QStringLiteral("a")) + commandText(QStringLiteral("CmdSendMode")) + "\r\n");
    EXPECT_EQ(client.receive(both.size()), both);
    expectNothingPending(client);
    EXPECT_TRUE(logger->calledOffGuiThread());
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
    client.send(ask(QStringLiteral("first")) + cut.left(15));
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
    client.send(ask(QStringLiteral("kept")) + QByteArray(1, '\0') + ask(QStringLiteral("dropped")));
    EXPECT_EQ(client.receive(answer(QStringLiteral("kept")).size()), answer(QStringLiteral("kept")));
    expectNothingPending(client);
    EXPECT_FALSE(logger->calls().contains(QStringLiteral("setRxFrequency(dropped)")));
}

TEST_F(CommanderTest, InvalidUtf8IsAnsweredWithNothingAndTheNextBlockServed)
{
    startServer();
    qm::test::LogCapture log;
    CatClient client(port);
    client.send(ask(QStringLiteral("bad")) + "\xFF\xFE");
    // Nothing answers this block, so the trace tells when it was read; the next block must not join it.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("read string: Could not process block ")), 20000);
    expectNothingPending(client);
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
    QTRY_COMPARE_WITH_TIMEOUT(status.texts.size(), 2, 20000);
    EXPECT_EQ(status.texts, QStringList({ connected(), listening() }));
    EXPECT_TRUE(status.onGuiThread);
    EXPECT_EQ(server->openSocketCount(), 0);
}

TEST_F(CommanderTest, TwoConnectionsAreServedAndEitherCloseSaysListening)
{
    startServer();
    CatClient first(port);
    CatClient second(port);
    first.send(ask(QStringLiteral("1")));
    second.send(ask(QStringLiteral("2")));
    EXPECT_EQ(second.receive(answer(QStringLiteral("2")).size()), answer(QStringLiteral("2")));
    EXPECT_EQ(first.receive(answer(QStringLiteral("1")).size()), answer(QStringLiteral("1")));
    QTRY_COMPARE_WITH_TIMEOUT(server->openSocketCount(), 2, 20000);

    first.close();
    QTRY_COMPARE_WITH_TIMEOUT(status.texts.size(), 3, 20000);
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
    QPointer<QThread> oldThread = server->serverThread();
    server.reset();
    startServer();
    ASSERT_NE(port, oldPort);

    expectNothingPending(old);
    CatClient fresh(port);
    expectNothingPending(fresh);
    EXPECT_FALSE(CatClient(oldPort).isConnected());

    old.close();
    QTRY_VERIFY_WITH_TIMEOUT(status.texts.contains(QStringLiteral("Listening on port %1").arg(oldPort)), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(oldThread.isNull(), 20000);
    expectNothingPending(fresh);
}

TEST_F(CommanderTest, StopLeavesAcceptedConnectionsServed)
{
    startServer();
    CatClient client(port);
    QTRY_COMPARE_WITH_TIMEOUT(server->openSocketCount(), 1, 20000);
    server->stop();
    server->stop();
    expectNothingPending(client);
    EXPECT_EQ(server->openSocketCount(), 1);
    EXPECT_FALSE(CatClient(port).isConnected());
}

TEST(Commander, StopBeforeStartAndFailedStarts)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    qm::test::LogCapture log;

    Commander idle(freePort(), qm::CommandHandler {}, {});
    idle.stop();
    EXPECT_EQ(idle.listenAddress(), std::nullopt);

    Commander busy(holder.serverPort(), qm::CommandHandler {}, {});
    busy.start();
    EXPECT_EQ(busy.listenAddress(), std::nullopt);
    busy.stop();
    EXPECT_EQ(busy.listenAddress(), std::nullopt);

    Commander outOfRange(65536 + 1025, qm::CommandHandler {}, {});
    outOfRange.start();
    EXPECT_EQ(outOfRange.listenAddress(), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: could not create socket ...")));
}

TEST_F(CommanderTest, FiftyConnectionsOfAThousandCommandsEach)
{
    startServer();
    constexpr int kConnections = 50;
    constexpr int kCommands = 1000;
    std::vector<int> correct(kConnections, 0);
    std::vector<std::thread> peers;
    for (int c = 0; c < kConnections; ++c) {
        peers.emplace_back([this, c, &correct] {
            CatClient client(port);
            for (int i = 0; i < kCommands; ++i) {
                const QString frequency = QStringLiteral("c%1n%2").arg(c).arg(i);
                client.send(ask(frequency));
                if (client.receive(answer(frequency).size()) == answer(frequency))
                    ++correct[static_cast<size_t>(c)];
            }
            client.close();
        });
    }
    for (auto& peer : peers)
        peer.join();
    for (int c = 0; c < kConnections; ++c)
        EXPECT_EQ(correct[static_cast<size_t>(c)], kCommands) << "connection " << c;
    EXPECT_EQ(logger->calls().size(), 2 * kConnections * kCommands);

    QTRY_COMPARE_WITH_TIMEOUT(status.texts.size(), 2 * kConnections, 20000);
    EXPECT_EQ(status.texts.count(connected()), kConnections);
    EXPECT_EQ(status.texts.count(listening()), kConnections);
    EXPECT_EQ(server->openSocketCount(), 0);
    CatClient after(port);
    expectNothingPending(after);
}

TEST_F(CommanderTest, RandomBytesAndOverlongTagsNeverCrash)
{
    startServer();
    qm::test::LogCapture log;
    CatClient client(port);
    QRandomGenerator random(9);
    for (int round = 0; round < 200; ++round) {
        QByteArray noise(static_cast<qsizetype>(random.bounded(1, 2000)), Qt::Uninitialized);
        for (char& byte : noise)
            byte = static_cast<char>(random.bounded(256));
        client.send(noise);
    }
    QByteArray tags;
    for (int i = 0; i < 20000; ++i)
        tags += "<command:99999999999999999999999999999999999><parameters:18446744073709551615>";
    client.send(tags);
    client.send("<command:" + QByteArray(100000, '9') + ">CmdSendFreq");
    // The server reads at most a block at a time; a question sent while it is still behind could be cut by
    // a block's end. The trace of the marker says it has caught up.
    client.send(QByteArray(200, 'Z'));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("ZZZZ")), 60000);
    expectNothingPending(client);
    EXPECT_EQ(
        logger->calls(), QStringList({ QStringLiteral("setRxFrequency(probe)"), QStringLiteral("getRxFrequency()") }));
}
