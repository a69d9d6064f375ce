/*
 * Measures what handling WSJT-X datagrams costs at three levels: parsing one decode alone, taking
 * in a whole period with its background work, and repeating CQs already listed. The last two build
 * a Rig, which joins a WsjtxUDP to stub services and a silent shell, so no socket, lookup or
 * window adds to the figures. Datagrams enter through receiveDatagram on the calling thread, and
 * drain runs the event loop until the tasks they started are finished.
 */
#include "WsjtxMessageBuilder.h"
#include "platform/Settings.h"
#include "wsjtx/AppShell.h"
#include "wsjtx/SenderAddress.h"
#include "wsjtx/StationServices.h"
#include "wsjtx/WsjtxMessage.h"
#include "wsjtx/WsjtxUDP.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace qm;
namespace msg = qm::wsjtxmsg;

namespace {

// Instant answers, so the figures show this subsystem's own cost.
class InstantServices final : public StationServices {
public:
    // The arguments are ignored here and in the other answers, so the cost of enriching a call
    // doesn't vary with the callsign.
    QVariantMap dxccData(const QString&) const override
    {
        return { { QStringLiteral("Entity"), QStringLiteral("United States") }, { QStringLiteral("DXCC"), 291 },
            { QStringLiteral("ExactCallsign"), false } };
    }
    std::optional<QVariantMap> status(const QVariantMap&) const override
    {
        return QVariantMap { { QStringLiteral("CallWorked"), true } };
    }
    std::optional<QVariantMap> callBookLookup(const QString&) const override
    {
        return QVariantMap { { QStringLiteral("Name"), QStringLiteral("Ann") },
            { QStringLiteral("Grid"), QStringLiteral("FN42") } };
    }
    std::optional<QString> distance(const QString&, const QString&) const override
    {
        return QStringLiteral("1,234 km");
    }
    std::optional<QString> bearing(const QString&, const QString&) const override { return QStringLiteral("42°"); }
    std::optional<QString> logQSO(const QVariantMap&) const override { return std::nullopt; }
};

// Swallows whatever the handler reports to the user interface; the logger is null and the main
// window never counts as key.
class QuietShell final : public AppShell {
public:
    void setWsjtxInfo(const std::optional<QString>&) override { }
    void scrollToLastRow() override { }
    bool isMainWindowKey() const override { return false; }
    void sendNotificationForCQ(const QVariantMap&, const QStringList&) override { }
    void sendNotification(const QString&, const QString&) override { }
    std::shared_ptr<Logger> logger() const override { return nullptr; }
    void qsoHandedOn(const QVariantMap&, const std::optional<QString>&) override { }
};

// Member order matters: settings takes its path from dir, and udp comes last so that it is
// destroyed first, while the settings and shell it was given still exist.
struct Rig {
    Rig()
        : settings(dir.path() + QStringLiteral("/settings.plist"))
    {
        settings.set(QStringLiteral("WSJTX port"), -1); // datagrams are handed in directly
        settings.set(QStringLiteral("Grid"), QStringLiteral("EN52"));
        platform.settings = &settings;
        udp = std::make_unique<WsjtxUDP>(platform, shell, std::make_shared<InstantServices>());
        // A Status from the same sender goes in before any decode, so each benchmark starts with
        // the sender's state already announced.
        udp->receiveDatagram(msg::status(QStringLiteral("WSJT-X"), 14076000), sender);
    }

    void drain()
    {
        // Each pass handles pending events for at most 5 ms and doesn't sleep when there are none,
        // which keeps idle waiting out of the timing. There is no time limit: a task that never
        // ends would hang the benchmark.
        while (udp->intake().tasksInFlight() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QTemporaryDir dir;
    Settings settings;
    Platform platform;
    QuietShell shell;
    const QByteArray sender = SenderAddress::fromEndpoint(QHostAddress::LocalHost, 2237);
    std::unique_ptr<WsjtxUDP> udp;
};

void BM_ReadDecode(benchmark::State& state)
{
    const QByteArray datagram = msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ DX K1ABC FN42"));
    for (auto _ : state) {
        WsjtxReader reader(datagram);
        // The header must be read first, because the decode's fields follow it in the datagram.
        benchmark::DoNotOptimize(readHeader(reader));
        benchmark::DoNotOptimize(readDecode(reader));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadDecode);

// A decode period as WSJT-X sends it: mostly decodes that call nobody or repeat a listed CQ, some new CQs
// (each enriched on workers), and the periodic Heartbeat and Status.
void BM_HandleStream(benchmark::State& state)
{
    Rig rig;
    QList<QByteArray> period;
    // Lives outside the loop so that calls stay new from one period to the next: the first fill
    // makes W0ABC to W4ABC, the second W5ABC to W9ABC.
    int next = 0;
    const auto fill = [&] {
        period.clear();
        period.append(msg::heartbeat());
        period.append(msg::status(QStringLiteral("WSJT-X"), 14076000));
        for (int i = 0; i < 5; ++i) // new CQ calls
            period.append(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ W%1ABC FN42").arg(next++)));
        for (int i = 0; i < 20; ++i) // QSOs in progress
            period.append(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("W1AW W%1ABC -12").arg(i)));
        // With next at 5 after the first fill, next - 5 + i runs from 0 to 4, exactly the calls
        // added above.
        for (int i = 0; i < 5; ++i) // the same CQ calls again
            period.append(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ W%1ABC FN42").arg(next - 5 + i)));
    };
    qint64 handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        for (const QByteArray& datagram : period)
            rig.udp->receiveDatagram(datagram, rig.sender);
        // Inside the timed part, so the workers' share counts and no task runs on into the next
        // period.
        rig.drain();
        handled += period.size();
    }
    state.SetItemsProcessed(handled);
}
BENCHMARK(BM_HandleStream)->Unit(benchmark::kMicrosecond);

// The GUI thread's share alone: the newest CQs repeated against a full list (parse, record, duplicate test
// scanning all 100). Two take turns: one datagram right after its equal would be dropped as a copy.
void BM_HandleRepeatedCq(benchmark::State& state)
{
    Rig rig;
    for (int i = 0; i < 100; ++i)
        rig.udp->receiveDatagram(
            msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ W%1ABC FN42").arg(i)), rig.sender);
    // Finishes the enrichment of the 100 calls before timing starts.
    rig.drain();
    const QByteArray repeats[] = { msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ W99ABC FN42")),
        msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ W98ABC FN42")) };
    std::size_t turn = 0;
    for (auto _ : state)
        rig.udp->receiveDatagram(repeats[turn++ % 2], rig.sender);
    state.SetItemsProcessed(state.iterations());
    state.counters["listed"] = rig.udp->cqList().size();
}
BENCHMARK(BM_HandleRepeatedCq);

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run, since drain processes events through it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
