// The CAT server over loopback TCP, the Logger answering at once unless a benchmark makes one of its
// scripts hang:
// - questions per second through one connection (what the server itself costs per command: reading,
//   parsing, dispatch, reply), alone and while another connection's script hangs all the time;
// - how long a question on another connection, and a question on a new connection, wait while one
//   connection's script hangs (manual time: from sending the question to its whole reply);
// - a 10 MiB burst of questions written at once: how many are answered and how many are dropped.

#include "CatClient.h"

#include "cat/CommandDispatch.h"
#include "cat/Commander.h"
#include "cat/FieldParser.h"
#include "logger/Logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using qm::test::CatClient;
using qm::test::commandText;
using qm::test::freePort;

// How long a hanging script may hang at most: long enough to show the wait, short enough that a server
// which waits for it still finishes the benchmark.
constexpr auto kHangCap = 1000ms;
constexpr int kPatienceMs = 10000;

// Holds setTX() until opened (or until kHangCap has passed) and tells when a call has begun.
class Gate {
public:
    void enterAndWait()
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, kHangCap, [this] { return m_open; });
    }
    bool waitEntered()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [this] { return m_entered; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
        m_entered = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    bool m_entered = false;
};

class BenchLogger : public qm::Logger {
public:
    BenchLogger()
        : Logger(qm::Platform {}, QStringLiteral("None"), std::nullopt)
    {
    }
    QString getRxFrequency() const override { return QStringLiteral("14074000"); }
    void setRxFrequency(const QString&) const override { }
    bool setTX() const override
    {
        if (hangFor.count() > 0)
            std::this_thread::sleep_for(hangFor);
        else
            gate.enterAndWait();
        return true;
    }

    // When set, every setTX() sleeps this long (a script that is always slow); otherwise it waits at the gate.
    std::chrono::milliseconds hangFor { 0 };
    mutable Gate gate;
};

const QByteArray kQuestion = commandText(QStringLiteral("CmdSendMode"));
const QByteArray kAnswer = QByteArrayLiteral("<CmdMode:6>DATA-U");

// The tests' client, without delayed acknowledgements and with a reader for a burst's replies.
class Client : public CatClient {
public:
    explicit Client(quint16 port)
        : CatClient(port)
    {
        // A command with no reply followed by a question must not wait for a delayed acknowledgement.
        socket().setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    // Reads exactly 'size' bytes; false when they did not come in time.
    bool receiveAll(qsizetype size) { return receive(size).size() == size; }
    // Reads until the peer stays quiet for 'quietMs'; returns the number of bytes read.
    qsizetype receiveUntilQuiet(int quietMs)
    {
        qsizetype got = 0;
        while (socket().bytesAvailable() > 0 || socket().waitForReadyRead(quietMs))
            got += socket().readAll().size();
        return got;
    }
};

struct Server {
    Server()
        : logger(std::make_shared<BenchLogger>())
        , dispatch(std::make_shared<qm::CommandDispatch>([l = logger] { return l; }))
        , port(freePort())
        , commander(port, dispatch, {})
    {
        commander.start();
    }
    std::shared_ptr<BenchLogger> logger;
    std::shared_ptr<qm::CommandDispatch> dispatch;
    quint16 port;
    qm::Commander commander;
};

// One WSJT-X-like exchange per iteration: send, then wait for the whole reply.
void runExchanges(
    benchmark::State& state, Server& server, const QByteArray& request, qsizetype replySize, int commandsPerRequest)
{
    Client client(server.port);
    if (!client.isConnected()) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        client.send(request);
        if (!client.receiveAll(replySize)) {
            state.SkipWithError("no reply");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * commandsPerRequest);
    client.close();
}

void BM_QuestionPerRoundTrip(benchmark::State& state)
{
    Server server;
    runExchanges(
        state, server, commandText(QStringLiteral("CmdGetFreq")), qsizetype(sizeof("<CmdFreq:8>14074000") - 1), 1);
}
BENCHMARK(BM_QuestionPerRoundTrip)->UseRealTime();

// What WSJT-X sends when it tunes: a set command and a question in one read.
void BM_SetAndQuestionPerRoundTrip(benchmark::State& state)
{
    Server server;
    const QByteArray request = commandText(QStringLiteral("CmdSetFreq"), QStringLiteral("<xcvrfreq:10> 7,076.000"))
        + commandText(QStringLiteral("CmdGetFreq"));
    runExchanges(state, server, request, qsizetype(sizeof("<CmdFreq:8>14074000") - 1), 2);
}
BENCHMARK(BM_SetAndQuestionPerRoundTrip)->UseRealTime();

// Another connection keys the transmitter over and over, and every one of its TX scripts takes 200 ms:
// there is always a script hanging on it. Questions through the measured connection need no script.
void BM_QuestionWhileAnotherConnectionHangs(benchmark::State& state)
{
    Server server;
    server.logger->hangFor = 200ms;
    std::atomic<bool> stop { false };
    std::atomic<bool> hanging { false };
    std::thread hanger([&] {
        Client client(server.port);
        if (!client.isConnected())
            return;
        const QByteArray keyAndAsk = commandText(QStringLiteral("CmdTX")) + commandText(QStringLiteral("CmdSendTx"));
        while (!stop) {
            client.send(keyAndAsk);
            hanging = true;
            if (!client.receiveAll(qsizetype(sizeof("<CmdTX:2>ON") - 1)))
                break;
        }
        client.send(commandText(QStringLiteral("CmdRX")));
        client.close();
    });
    while (!hanging)
        std::this_thread::sleep_for(1ms);
    runExchanges(state, server, kQuestion, kAnswer.size(), 1);
    stop = true;
    hanger.join();
}
BENCHMARK(BM_QuestionWhileAnotherConnectionHangs)->UseRealTime()->MinTime(2.0);

// One connection's TX script hangs (at most kHangCap); the time measured is from sending a question on
// another connection, already open (range 0) or opened for it (range 1), to its whole reply.
void BM_ServedWhileAnotherHangs(benchmark::State& state)
{
    Server server;
    const bool newConnection = state.range(0) == 1;
    Client hanger(server.port);
    Client asker(server.port);
    if (!hanger.isConnected() || !asker.isConnected()) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        server.logger->gate.close();
        hanger.send(commandText(QStringLiteral("CmdTX")));
        if (!server.logger->gate.waitEntered()) {
            state.SkipWithError("the TX script did not start");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        bool answered = false;
        if (newConnection) {
            Client fresh(server.port);
            if (fresh.isConnected()) {
                fresh.send(kQuestion);
                answered = fresh.receiveAll(kAnswer.size());
            }
            fresh.close();
        } else {
            asker.send(kQuestion);
            answered = asker.receiveAll(kAnswer.size());
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        server.logger->gate.open();
        // The TX has finished before the next round: its state question is answered after it.
        hanger.send(commandText(QStringLiteral("CmdSendTx")));
        if (!answered || !hanger.receiveAll(qsizetype(sizeof("<CmdTX:2>ON") - 1))) {
            state.SkipWithError("no reply");
            return;
        }
    }
    hanger.send(commandText(QStringLiteral("CmdRX")));
    hanger.close();
    asker.close();
}
// A fixed number of rounds: a server that waits for the hanging script takes kHangCap for each.
BENCHMARK(BM_ServedWhileAnotherHangs)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// 10 MiB of questions written at once, as in the measurement that found the dropped commands. Counters:
// commands sent, answered and dropped per burst.
void BM_Burst10MiB(benchmark::State& state)
{
    Server server;
    const qsizetype commands = (10 * 1024 * 1024) / kQuestion.size();
    const QByteArray burst = kQuestion.repeated(commands);
    qsizetype answered = 0;
    for (auto _ : state) {
        Client client(server.port);
        if (!client.isConnected()) {
            state.SkipWithError("no connection");
            return;
        }
        client.send(burst);
        answered += client.receiveUntilQuiet(3000) / kAnswer.size();
        client.close();
    }
    const auto bursts = double(state.iterations());
    state.counters["sent"] = double(commands);
    state.counters["answered"] = double(answered) / bursts;
    state.counters["dropped"] = double(commands) - double(answered) / bursts;
}
BENCHMARK(BM_Burst10MiB)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ParseParameters(benchmark::State& state)
{
    const QString text = QString::fromUtf8(
        commandText(QStringLiteral("CmdSetFreqMode"), QStringLiteral("<xcvrfreq:10>14,074.000<xcvrmode:6>DATA-U")));
    for (auto _ : state)
        benchmark::DoNotOptimize(qm::parseParameters(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseParameters);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
