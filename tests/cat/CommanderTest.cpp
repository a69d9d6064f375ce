#include "CatClient.h"
#include "TestSupport.h"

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
using qm::test::freePort;

namespace {

// Answers questions ("CmdSend..."/"CmdGet...") with "<Echo:N>" and the parameter text, everything else
// with nothing, and remembers what it ran and where.
class RecordingHandler {
public:
    qm::CommandHandler handler()
    {
        return [this](const CatCommand& command) {
            std::lock_guard lock(m_mutex);
            m_commands.append(command);
            m_offGuiThread = m_offGuiThread && QThread::currentThread() != QCoreApplication::instance()->thread();
            if (!command.name.startsWith(QLatin1String("CmdSend")) && !command.name.startsWith(QLatin1String("CmdGet")))
                return QString();
            return QStringLiteral("<Echo:%1>%2").arg(command.parameters.size()).arg(command.parameters);
        };
    }
    QList<CatCommand> commands() const
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }
    bool offGuiThread() const
    {
        std::lock_guard lock(m_mutex);
        return m_offGuiThread;
    }

private:
    mutable std::mutex m_mutex;
    QList<CatCommand> m_commands;
    bool m_offGuiThread = true;
};

QByteArray echo(const QString& parameters)
{
    return QStringLiteral("<Echo:%1>%2").arg(parameters.size()).arg(parameters).toUtf8();
}

QByteArray query(const QString& parameters) { return commandText(QStringLiteral("CmdSendFreq"), parameters); }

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
        server = std::make_unique<Commander>(port, handler.handler(), status.callback());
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
        client.send(query(QStringLiteral("probe")));
        EXPECT_EQ(client.receive(echo(QStringLiteral("probe")).size()), echo(QStringLiteral("probe")));
    }

    RecordingHandler handler;
    StatusRecorder status;
    quint16 port = 0;
    std::unique_ptr<Commander> server;
};

} // namespace

TEST_F(CommanderTest, OneAndTwoCommandsInOneBlock)
{
    startServer();
    CatClient client(port);
    client.send(query(QStringLiteral("one")));
    EXPECT_EQ(client.receive(echo(QStringLiteral("one")).size()), echo(QStringLiteral("one")));

    const QByteArray both = echo(QStringLiteral("a")) + echo(QStringLiteral("bc"));
    client.send(query(QStringLiteral("a")) + query(QStringLiteral("bc")));
    EXPECT_EQ(client.receive(both.size()), both);

    // A set command's empty reply adds nothing before the question's reply.
    client.send(commandText(QStringLiteral("CmdSetFreq"), QStringLiteral("<xcvrfreq:5>7.076"))
                + query(QStringLiteral("after")) + "\r\n");
    EXPECT_EQ(client.receive(echo(QStringLiteral("after")).size()), echo(QStringLiteral("after")));
    expectNothingPending(client);
    EXPECT_TRUE(handler.offGuiThread());
    ASSERT_EQ(handler.commands().size(), 6);
    EXPECT_EQ(handler.commands()[3], (CatCommand { QStringLiteral("CmdSetFreq"), QStringLiteral("<xcvrfreq:5>7.076") }));
}

TEST_F(CommanderTest, CommandCutByTheEndOfABlockIsLost)
{
    startServer();
    CatClient client(port);
    const QByteArray cut = query(QStringLiteral("lost"));
    client.send(query(QStringLiteral("first")) + cut.left(15));
    EXPECT_EQ(client.receive(echo(QStringLiteral("first")).size()), echo(QStringLiteral("first")));
    client.send(cut.mid(15) + query(QStringLiteral("third")));
    EXPECT_EQ(client.receive(echo(QStringLiteral("third")).size()), echo(QStringLiteral("third")));
    expectNothingPending(client);
}

TEST_F(CommanderTest, BlockIsReadUpToItsZeroByte)
{
    startServer();
    CatClient client(port);
    client.send(query(QStringLiteral("kept")) + QByteArray(1, '\0') + query(QStringLiteral("dropped")));
    EXPECT_EQ(client.receive(echo(QStringLiteral("kept")).size()), echo(QStringLiteral("kept")));
    expectNothingPending(client);
}

TEST_F(CommanderTest, InvalidUtf8IsAnsweredWithNothingAndTheNextBlockServed)
{
    startServer();
    qm::test::LogCapture log;
    CatClient client(port);
    client.send(query(QStringLiteral("bad")) + "\xFF\xFE");
    // Nothing answers this block, so the trace tells when it was read; the next block must not join it.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("read string: Could not process block ")), 20000);
    expectNothingPending(client);
    EXPECT_EQ(handler.commands().size(), 1);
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
    first.send(query(QStringLiteral("1")));
    second.send(query(QStringLiteral("2")));
    EXPECT_EQ(second.receive(echo(QStringLiteral("2")).size()), echo(QStringLiteral("2")));
    EXPECT_EQ(first.receive(echo(QStringLiteral("1")).size()), echo(QStringLiteral("1")));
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
    old.send(query(QStringLiteral("before")));
    EXPECT_EQ(old.receive(echo(QStringLiteral("before")).size()), echo(QStringLiteral("before")));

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

    Commander idle(freePort(), {}, {});
    idle.stop();
    EXPECT_EQ(idle.listenAddress(), std::nullopt);

    Commander busy(holder.serverPort(), {}, {});
    busy.start();
    EXPECT_EQ(busy.listenAddress(), std::nullopt);
    busy.stop();
    EXPECT_EQ(busy.listenAddress(), std::nullopt);

    Commander outOfRange(65536 + 1025, {}, {});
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
                const QString parameters = QStringLiteral("c%1n%2").arg(c).arg(i);
                client.send(query(parameters));
                if (client.receive(echo(parameters).size()) == echo(parameters))
                    ++correct[static_cast<size_t>(c)];
            }
            client.close();
        });
    }
    for (auto& peer : peers)
        peer.join();
    for (int c = 0; c < kConnections; ++c)
        EXPECT_EQ(correct[static_cast<size_t>(c)], kCommands) << "connection " << c;
    EXPECT_EQ(handler.commands().size(), kConnections * kCommands);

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
    expectNothingPending(client);
}
