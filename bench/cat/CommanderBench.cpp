// Commands per second through one loopback CAT connection, the Logger answering at once: what the
// server itself costs per command (reading, parsing, dispatch, reply), without AppleScript.

#include "cat/CommandDispatch.h"
#include "cat/Commander.h"
#include "cat/FieldParser.h"
#include "logger/Logger.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

namespace {

class InstantLogger : public qm::Logger {
public:
    InstantLogger()
        : Logger(qm::Platform {}, QStringLiteral("None"), std::nullopt)
    {
    }
    QString getRxFrequency() const override { return QStringLiteral("14074000"); }
    void setRxFrequency(const QString&) const override { }
};

QByteArray command(const QString& name, const QString& parameters = {})
{
    return QStringLiteral("<command:%1>%2<parameters:%3>%4")
        .arg(name.size())
        .arg(name)
        .arg(parameters.size())
        .arg(parameters)
        .toUtf8();
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One WSJT-X-like exchange per iteration: send, then wait for the whole reply.
void runExchanges(benchmark::State& state, const QByteArray& request, qsizetype replySize, int commandsPerRequest)
{
    auto logger = std::make_shared<InstantLogger>();
    auto dispatch = std::make_shared<qm::CommandDispatch>([logger] { return logger; });
    const quint16 port = freePort();
    qm::Commander server(port, dispatch, {});
    server.start();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!client.waitForConnected(5000)) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        client.write(request);
        qsizetype got = 0;
        while (got < replySize) {
            if (client.bytesAvailable() == 0 && !client.waitForReadyRead(5000)) {
                state.SkipWithError("no reply");
                return;
            }
            got += client.read(replySize - got).size();
        }
    }
    state.SetItemsProcessed(state.iterations() * commandsPerRequest);
    client.disconnectFromHost();
}

void BM_QuestionPerRoundTrip(benchmark::State& state)
{
    runExchanges(state, command(QStringLiteral("CmdGetFreq")), qsizetype(sizeof("<CmdFreq:8>14074000") - 1), 1);
}
BENCHMARK(BM_QuestionPerRoundTrip)->UseRealTime();

// What WSJT-X sends when it tunes: a set command and a question in one read.
void BM_SetAndQuestionPerRoundTrip(benchmark::State& state)
{
    const QByteArray request = command(QStringLiteral("CmdSetFreq"), QStringLiteral("<xcvrfreq:10> 7,076.000"))
        + command(QStringLiteral("CmdGetFreq"));
    runExchanges(state, request, qsizetype(sizeof("<CmdFreq:8>14074000") - 1), 2);
}
BENCHMARK(BM_SetAndQuestionPerRoundTrip)->UseRealTime();

void BM_ParseParameters(benchmark::State& state)
{
    const QString text = QString::fromUtf8(
        command(QStringLiteral("CmdSetFreqMode"), QStringLiteral("<xcvrfreq:10>14,074.000<xcvrmode:6>DATA-U")));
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
