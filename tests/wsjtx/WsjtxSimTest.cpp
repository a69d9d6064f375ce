/*
 * Runs the simulator as a child process against a WsjtxUDP on a free loopback port and checks both
 * directions. The script on its standard input sends a heartbeat, a status, a decode and a QSO,
 * while the test answers the decode with reply(0). The child's output then shows the Replay and
 * Reply it received, and the fake services hold the logged QSO.
 */
#include "TestSupport.h"
#include "WsjtxFakes.h"
#include "wsjtx/WsjtxUDP.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace qm;

// The wsjtx-sim tool against a running interface: what a manual run shows, end to end over 127.0.0.1.
TEST(WsjtxSim, ScriptedStreamAndTheReplyBack)
{
    test::TestPlatform platform;
    platform.settings->set(QStringLiteral("WSJTX port"), 0);
    platform.settings->set(QStringLiteral("WSJTX address"), QStringLiteral("127.0.0.1"));
    platform.settings->set(QStringLiteral("Log QSOs"), true);
    test::RecordingShell shell;
    auto services = std::make_shared<test::FakeStationServices>();
    WsjtxUDP udp(platform.platform, shell, services);
    ASSERT_NE(udp.boundPort(), 0);

    QProcess sim;
    sim.start(QStringLiteral(QM_WSJTX_SIM), { QStringLiteral("--port"), QString::number(udp.boundPort()) });
    ASSERT_TRUE(sim.waitForStarted(10000));
    sim.write("# one instance calls CQ, then logs a QSO\n"
              "heartbeat\n"
              "status 14076000 JT65\n"
              "decode 1234 -10 0.2 700 # CQ K1ABC FN42\n"
              "wait 200\n"
              "qso K1ABC FN42 14076000 JT65 -13 -11 5 20150101 1234 Ann\n"
              "wait 1500\n");
    // Ends the script, so the simulator sees the end of its input.
    sim.closeWriteChannel();

    // The reply has to go out while the simulator still runs; its last wait of 1500 leaves time
    // for that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return udp.cqList().size() == 1; }, 10000));
    udp.reply(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(sim.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("replay id=WSJT-X\n"))) << out.toStdString();
    // The time is in milliseconds since midnight: 12:34 is 45240 seconds, so 45240000.
    EXPECT_TRUE(out.contains(
        QStringLiteral("reply id=WSJT-X time=45240000 snr=-10 dt=0.2 df=700 mode=# message=CQ K1ABC FN42\n")))
        << out.toStdString();
    // QSOs are written apart from this thread, so the list is read after the writes are done.
    udp.waitForLoggedQsos();
    ASSERT_EQ(services->loggedQsos().size(), 1u);
    EXPECT_EQ(services->loggedQsos()[0].value(QStringLiteral("name")), QStringLiteral("Ann"));
    EXPECT_EQ(shell.info.back(), QStringLiteral("Got status from 1 WSJT-X instance"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return udp.intake().tasksInFlight() == 0; }, 10000));
}
