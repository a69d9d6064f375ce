// group_join_time: how long after a network card comes up the UDP interface, listening to a group, takes the
// first datagram WSJT-X sends to the group out of that card. A measuring tool, not a test: it adds and removes
// a veth pair, so it runs only inside the private network namespace that tests/support/netns-run.sh makes:
//
//     tests/support/netns-run.sh build/tests/wsjtx/group_join_time [rounds [limit-seconds]]
//
// The interface starts first. Then, each round: the pair qm-late / qm-late-wire is added, 10.204.0.1/24 given
// to qm-late and the far end set up; the clock starts just before ip(8) is run to set qm-late up, so the
// times include that command. From then on a Heartbeat goes to the group out of qm-late every millisecond,
// the event loop running in between, until its Replay comes back (the Heartbeat was taken) or the limit
// passes (60 s unless given). The pair is removed after each round, and the next begins once the interface
// has forgotten it. Printed per round: when the interface listed qm-late as joined, and when the Replay came.

#include "TestSupport.h"
#include "WsjtxFakes.h"
#include "WsjtxMessageBuilder.h"
#include "wsjtx/WsjtxUDP.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <memory>
#include <optional>

using namespace qm;

namespace {

const QString kGroup = QStringLiteral("239.255.41.1");
const QString kCard = QStringLiteral("qm-late");
const QString kWire = QStringLiteral("qm-late-wire");

bool ip(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    const bool done
        = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!done)
        std::fprintf(stderr, "ip %s failed: %s\n", qPrintable(arguments.join(QLatin1Char(' '))),
            process.readAllStandardError().constData());
    return done;
}

// Empty inside the namespace with nothing else in it; otherwise why this must not run here.
QString whyNotHere()
{
    const QString card = qEnvironmentVariable("QUELLMARK_TEST_NETNS");
    if (card.isEmpty())
        return QStringLiteral("not inside the private network namespace of tests/support/netns-run.sh");
    QStringList names;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        names.append(i.name());
    names.sort();
    if (names != QStringList { QStringLiteral("lo"), card, QStringLiteral("qm-wire") })
        return QStringLiteral("the interfaces here (%1) are not those of the namespace").arg(names.join(u", "));
    return {};
}

// Runs the event loop for about 'ms' milliseconds.
void run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// "<what> after 0.004 s", or "<not what> within 60 s".
QString when(const std::optional<qint64>& ns, const char* what, const char* notWhat, int limit)
{
    if (!ns)
        return QStringLiteral("%1 within %2 s").arg(QLatin1String(notWhat)).arg(limit);
    return QStringLiteral("%1 after %2 s").arg(QLatin1String(what)).arg(static_cast<double>(*ns) / 1e9, 0, 'f', 3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = args.size() > 1 ? args[1].toInt() : 5;
    const int limit = args.size() > 2 ? args[2].toInt() : 60;
    if (const QString why = whyNotHere(); !why.isEmpty()) {
        std::fprintf(stderr, "group_join_time: %s: it adds network interfaces, so it doesn't run\n", qPrintable(why));
        return 2;
    }

    test::TestPlatform platform;
    platform.settings->set(QStringLiteral("WSJTX address"), kGroup);
    platform.settings->set(QStringLiteral("WSJTX port"), 0);
    test::RecordingShell shell;
    WsjtxUDP udp(platform.platform, shell, std::make_shared<test::FakeStationServices>());
    if (udp.boundPort() == 0) {
        std::fprintf(stderr, "group_join_time: the UDP interface did not bind\n");
        return 1;
    }
    std::printf(
        "listening on port %u, joined on %s\n", udp.boundPort(), qPrintable(udp.joinedInterfaces().join(u", ")));

    int status = 0;
    for (int round = 1; round <= rounds; ++round) {
        if (!ip({ QStringLiteral("link"), QStringLiteral("add"), kCard, QStringLiteral("type"), QStringLiteral("veth"),
                QStringLiteral("peer"), QStringLiteral("name"), kWire })
            || !ip({ QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.204.0.1/24"),
                QStringLiteral("dev"), kCard })
            || !ip({ QStringLiteral("link"), QStringLiteral("set"), kWire, QStringLiteral("up") })) {
            ip({ QStringLiteral("link"), QStringLiteral("del"), kCard });
            return 1;
        }
        QUdpSocket wsjtx;
        wsjtx.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
        wsjtx.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        wsjtx.setMulticastInterface(QNetworkInterface::interfaceFromName(kCard));
        const QString id = QStringLiteral("round-%1").arg(round);
        const QByteArray heartbeat = wsjtxmsg::heartbeat(id);
        const QByteArray replay = wsjtxmsg::replay(id);

        QElapsedTimer clock;
        clock.start();
        if (!ip({ QStringLiteral("link"), QStringLiteral("set"), kCard, QStringLiteral("up") })) {
            ip({ QStringLiteral("link"), QStringLiteral("del"), kCard });
            return 1;
        }
        std::optional<qint64> joined;
        std::optional<qint64> taken;
        while (!taken && clock.elapsed() < limit * 1000LL) {
            wsjtx.writeDatagram(heartbeat, QHostAddress(kGroup), udp.boundPort());
            run(1);
            if (!joined && udp.joinedInterfaces().contains(kCard))
                joined = clock.nsecsElapsed();
            while (wsjtx.hasPendingDatagrams())
                if (wsjtx.receiveDatagram().data() == replay && !taken)
                    taken = clock.nsecsElapsed();
        }
        std::printf("round %d: %s; %s\n", round,
            qPrintable(when(joined, "joined on qm-late", "not joined on qm-late", limit)),
            qPrintable(when(taken, "first group datagram taken", "no group datagram taken", limit)));
        std::fflush(stdout);
        if (!taken)
            status = 1;
        ip({ QStringLiteral("link"), QStringLiteral("del"), kCard });
        // The next round begins once the interface has forgotten this card, or its name would count as joined.
        QElapsedTimer forgetting;
        forgetting.start();
        while (udp.joinedInterfaces().contains(kCard) && forgetting.elapsed() < limit * 1000LL)
            run(1);
    }
    udp.stop();
    return status;
}
