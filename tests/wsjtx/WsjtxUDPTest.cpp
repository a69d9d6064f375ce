/*
 * Drives WsjtxUDP with datagrams from loopback sockets, or through receiveDatagram() directly, and
 * checks its answers, CQ list, band map, status line and logged QSOs. A Heartbeat from an
 * unregistered instance brings a Replay request, a Status registers the instance with its band,
 * and a Close or stop() removes it. Decodes need that band, so those a Replay brought early are
 * held until the Status. Instances are keyed by host and id, but list records belong to the exact
 * sender address. QSO writes and intake tasks finish later, so tests that depend on them wait
 * first.
 */
#include "UdpPeer.h"

#include <QNetworkInterface>

using namespace qm;
namespace msg = qm::wsjtxmsg;
using qm::test::FakeStationServices;
using qm::test::RecordingShell;

namespace {

using Peer = test::UdpPeer;

class WsjtxUDPTest : public test::UdpInterfaceTest {
protected:
    // Set before start(), because WsjtxUDP binds its socket while it is being constructed.
    WsjtxUDPTest() { settings().set(QStringLiteral("WSJTX address"), QStringLiteral("127.0.0.1")); }
};

} // namespace

TEST_F(WsjtxUDPTest, ReplayAtEveryHeartbeatUntilStatus)
{
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    // No Status comes in between, so the instance stays unregistered and three Heartbeats bring
    // three Replay requests.
    for (int i = 0; i < 3; ++i)
        wsjtx.sendAndSettle(msg::heartbeat());
    ASSERT_EQ(wsjtx.received.size(), 3);
    // Compared with literal bytes and not with msg::replay(), so this check doesn't lean on the
    // helper that other tests use.
    for (const QByteArray& replay : wsjtx.received)
        EXPECT_EQ(replay, QByteArray::fromHex("adbccbda00000002000000070000000657534a542d58"));

    wsjtx.sendAndSettle(msg::status(QStringLiteral("WSJT-X"), 14076000));
    EXPECT_EQ(shell.info.back(), QStringLiteral("Got status from 1 WSJT-X instance"));
    wsjtx.sendAndSettle(msg::heartbeat());
    // Still 3: a registered instance gets no further Replay request.
    EXPECT_EQ(wsjtx.received.size(), 3);

    // After a Close the instance is unregistered again, and the status line says where the interface listens.
    wsjtx.sendAndSettle(msg::close());
    EXPECT_EQ(shell.info.back(), QStringLiteral("Listening for WSJT-X on port %1").arg(udp->boundPort()));
    wsjtx.sendAndSettle(msg::heartbeat());
    EXPECT_EQ(wsjtx.received.size(), 4);
}

TEST_F(WsjtxUDPTest, InstancesAreKeyedByHostAndId)
{
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    wsjtx.send(msg::status(QStringLiteral("WSJT-X"), 14076000));
    wsjtx.sendAndSettle(msg::status(QStringLiteral("WSJT-X-2"), 7074000));
    // The key is the host, an underscore and the id. The band comes from the dial frequency:
    // 14076000 Hz gives 20M and 7074000 Hz gives 40M.
    EXPECT_EQ(udp->band().value(QStringLiteral("127.0.0.1_WSJT-X")), QStringLiteral("20M"));
    EXPECT_EQ(udp->band().value(QStringLiteral("127.0.0.1_WSJT-X-2")), QStringLiteral("40M"));
    EXPECT_EQ(shell.info.back(), QStringLiteral("Got status from 2 WSJT-X instances"));

    // The same instance from another port of this host is the same instance (the port plays no part).
    Peer samehost(udp->boundPort());
    samehost.sendAndSettle(msg::status(QStringLiteral("WSJT-X"), 3573000));
    EXPECT_EQ(udp->band().size(), 2);
    // The second Status replaced the band under the same key, 20M by 80M, and the map still has
    // two entries.
    EXPECT_EQ(udp->band().value(QStringLiteral("127.0.0.1_WSJT-X")), QStringLiteral("80M"));
}

TEST_F(WsjtxUDPTest, DecodesCountOnlyAfterStatus)
{
    // With the own call and its notification set up beforehand, the silence before the Status
    // can't come from the settings.
    settings().set(QStringLiteral("Call"), QStringLiteral("W9XYZ"));
    settings().set(QStringLiteral("Notification for own call"), true);
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    wsjtx.send(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABC FN42")));
    wsjtx.sendAndSettle(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("W9XYZ K1ABC FN42")));
    // No Heartbeat came first, so no Replay was requested and these decodes are dropped, not held.
    EXPECT_EQ(udp->cqList().size(), 0);
    EXPECT_TRUE(shell.notifications.empty());

    wsjtx.send(msg::status(QStringLiteral("WSJT-X"), 14076000));
    wsjtx.send(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABC FN42")));
    wsjtx.send(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("cq W1AW FN31"))); // no CQ call
    wsjtx.send(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ TEST"))); // no call: dropped
    wsjtx.sendAndSettle(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("W9XYZ K1ABC FN42")));
    // Of the four decodes after the Status one becomes a row: two are no usable CQ, and the call
    // to W9XYZ leads to a notification instead.
    ASSERT_EQ(udp->cqList().size(), 1);
    const QVariantMap& r = udp->cqList().at(0);
    EXPECT_EQ(r.value(QStringLiteral("Call")), QStringLiteral("K1ABC"));
    EXPECT_EQ(r.value(QStringLiteral("Band")), QStringLiteral("20M"));
    // The record keeps the sender's address with its port, which tells two programs on one host
    // apart.
    EXPECT_EQ(r.value(QStringLiteral("wsjtxHost")).toByteArray(), wsjtx.address());
    ASSERT_EQ(shell.notifications.size(), 1u);
    EXPECT_EQ(shell.notifications[0].first, QStringLiteral("You are being called by K1ABC"));

    // A decode repeated after a Replay request equals the listed record.
    msg::DecodeFields again;
    // The new flag is the difference from the first decode, and it doesn't count when records are
    // compared, so no second row appears.
    again.isNew = false;
    again.message = QStringLiteral("CQ K1ABC FN42");
    wsjtx.sendAndSettle(msg::decode(again));
    EXPECT_EQ(udp->cqList().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return udp->intake().tasksInFlight() == 0; }, 10000));
}

TEST_F(WsjtxUDPTest, AReplayAnsweredInWsjtxOrderFillsTheList)
{
    // WSJT-X 2.6.1 answers the Replay its first Heartbeat brings with its stored decodes (new = false)
    // and then its Status, all within a millisecond.
    test::LogCapture log;
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    wsjtx.sendAndSettle(test::fixture(QStringLiteral("heartbeat.hex")));
    ASSERT_EQ(wsjtx.received, QList<QByteArray> { msg::replay(QStringLiteral("WSJT-X")) });
    const QList<QByteArray> answer = test::fixtureLines(QStringLiteral("replay-answer.hex"));
    // Two decodes and then the Status, sent in file order: the order is what this test is about.
    ASSERT_EQ(answer.size(), 3);
    for (const QByteArray& datagram : answer)
        wsjtx.send(datagram);
    wsjtx.sendAndSettle();
    ASSERT_EQ(udp->cqList().size(), 2);
    const QVariantMap& first = udp->cqList().at(0);
    EXPECT_EQ(first.value(QStringLiteral("Call")), QStringLiteral("K1ABC"));
    EXPECT_EQ(first.value(QStringLiteral("Grid")), QStringLiteral("FN42"));
    // The decode arrived before any band was known. It was held and got its band from the Status
    // behind it.
    EXPECT_EQ(first.value(QStringLiteral("Band")), QStringLiteral("20M"));
    EXPECT_EQ(first.value(QStringLiteral("Time")), QStringLiteral("1234"));
    EXPECT_EQ(first.value(QStringLiteral("wsjtxHost")).toByteArray(), wsjtx.address());
    EXPECT_EQ(udp->cqList().at(1).value(QStringLiteral("Call")), QStringLiteral("G4XYZ"));
    EXPECT_EQ(udp->cqList().at(1).value(QStringLiteral("Band")), QStringLiteral("20M"));
    EXPECT_EQ(shell.info.back(), QStringLiteral("Got status from 1 WSJT-X instance"));

    // Sender addresses reach the log as text.
    const QString sender = SenderAddress::endpointText(wsjtx.address());
    // One line is logged for each decode taken, and both must name the sender in readable form.
    EXPECT_EQ(log.lines().filter(QStringLiteral("Object = ")).filter(sender).size(), 2);
    // An address logged as raw bytes could put a zero character into the line.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QChar(0))) << line.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return udp->intake().tasksInFlight() == 0; }, 10000));
}

// The Heartbeat brings a Replay request, so the decode is held. The Clear or Close then discards
// it, and the Status that follows has nothing left to list.
TEST_F(WsjtxUDPTest, WhatAReplayBroughtIsDroppedWhenTheInstanceClearsOrCloses)
{
    for (const QByteArray& ending : { msg::clear(), msg::close() }) {
        auto udp = start();
        Peer wsjtx(udp->boundPort());
        wsjtx.sendAndSettle(msg::heartbeat());
        wsjtx.send(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABC FN42")));
        wsjtx.send(ending);
        wsjtx.sendAndSettle(msg::status(QStringLiteral("WSJT-X"), 14076000));
        EXPECT_EQ(udp->cqList().size(), 0);
    }
}

TEST_F(WsjtxUDPTest, ADecodeNoReplayAskedForIsDroppedBeforeTheStatus)
{
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    Peer other(udp->boundPort());
    // This Replay request went to another id at another port, so it gives no reason to hold
    // decodes from WSJT-X.
    other.sendAndSettle(msg::heartbeat(QStringLiteral("WSJT-X-2"))); // a Replay for another instance
    wsjtx.send(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABC FN42")));
    wsjtx.sendAndSettle(msg::status(QStringLiteral("WSJT-X"), 14076000));
    EXPECT_EQ(udp->cqList().size(), 0);
}

TEST_F(WsjtxUDPTest, AtMost200DecodesAreHeldForTheStatus)
{
    test::LogCapture log;
    auto udp = start();
    // The datagrams are handed in directly from one fixed sender, so none of the 250 can be lost
    // in a socket buffer.
    const QByteArray sender = SenderAddress::fromEndpoint(QHostAddress::LocalHost, 2237);
    udp->receiveDatagram(msg::heartbeat(), sender);
    for (int i = 0; i < 250; ++i)
        udp->receiveDatagram(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K%1ABC FN42").arg(i)), sender);
    // The Status releases the held decodes, and they are logged as taken while this call runs.
    udp->receiveDatagram(msg::status(QStringLiteral("WSJT-X"), 7074000), sender);
    const QStringList taken = log.lines().filter(QStringLiteral("Object = "));
    // The first 200 are kept, K0ABC to K199ABC. The 50 that came after the limit was reached,
    // K200ABC to K249ABC, are dropped.
    ASSERT_EQ(taken.size(), 200);
    EXPECT_TRUE(taken.first().contains(QStringLiteral("K0ABC")));
    EXPECT_TRUE(taken.last().contains(QStringLiteral("K199ABC")));
    // Held decodes take the band of the Status that releases them, here 7074000 Hz.
    EXPECT_EQ(udp->cqList().at(udp->cqList().size() - 1).value(QStringLiteral("Band")), QStringLiteral("40M"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return udp->intake().tasksInFlight() == 0; }, 10000));
}

TEST_F(WsjtxUDPTest, ClearAndCloseRemoveOnlyThatSendersRecords)
{
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    Peer other(udp->boundPort()); // same host, same id, another port: another sender address
    wsjtx.send(msg::status(QStringLiteral("WSJT-X"), 14076000));
    wsjtx.send(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABC FN42")));
    wsjtx.send(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABD FN42")));
    wsjtx.sendAndSettle();
    // This sender never sent a Status. Its decode counts because host and id match the instance
    // that wsjtx registered.
    other.send(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K2ABC FN42")));
    other.sendAndSettle();
    // Sent after the other sender's decode, so the rows to be removed are not next to each other:
    // three of the four go, around the one that stays.
    wsjtx.sendAndSettle(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABE FN42")));
    ASSERT_EQ(udp->cqList().size(), 4);

    wsjtx.sendAndSettle(msg::clear());
    ASSERT_EQ(udp->cqList().size(), 1);
    EXPECT_EQ(udp->cqList().at(0).value(QStringLiteral("Call")), QStringLiteral("K2ABC"));
    EXPECT_EQ(udp->band().size(), 1); // Clear keeps the instance registered

    // Listed without a new Status, because the Clear left the band in place.
    wsjtx.sendAndSettle(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABF FN42")));
    EXPECT_EQ(udp->cqList().size(), 2);
    wsjtx.sendAndSettle(msg::close());
    // The Close takes the sender's remaining row and the shared registration, but K2ABC came from
    // another address and stays.
    EXPECT_EQ(udp->cqList().size(), 1);
    EXPECT_TRUE(udp->band().isEmpty());
    EXPECT_EQ(shell.info.back(), QStringLiteral("Listening for WSJT-X on port %1").arg(udp->boundPort()));
    // The instance is unregistered and no Heartbeat has asked for a Replay since, so this decode
    // is dropped.
    wsjtx.sendAndSettle(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABG FN42")));
    EXPECT_EQ(udp->cqList().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return udp->intake().tasksInFlight() == 0; }, 10000));
}

TEST_F(WsjtxUDPTest, HeaderChecks)
{
    test::LogCapture log;
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    const QByteArray status = msg::status(QStringLiteral("WSJT-X"), 14076000);
    QByteArray wrongMagic = status;
    // The first four bytes are the magic number. A datagram that fails there is refused before its
    // schema is looked at, so the log names the format and not the schema.
    wrongMagic[0] = '\x00';
    wsjtx.sendAndSettle(wrongMagic);
    EXPECT_TRUE(udp->band().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Invalid message format")));
    EXPECT_FALSE(log.contains(QStringLiteral("Unrecognized message schema")));

    QByteArray typeEight = status;
    // Byte 11 is the low byte of the big-endian message type. With 8 in it the datagram is no
    // longer read as a Status, so no band is stored.
    typeEight[11] = '\x08';
    wsjtx.sendAndSettle(typeEight);
    EXPECT_TRUE(udp->band().isEmpty());

    QByteArray schema3 = status;
    // Byte 7 is the low byte of the schema number. An unknown schema is logged as an error, but
    // the message is still read and gives its band.
    schema3[7] = '\x03';
    wsjtx.sendAndSettle(schema3);
    EXPECT_EQ(udp->band().value(QStringLiteral("127.0.0.1_WSJT-X")), QStringLiteral("20M"));
    // The log covers all three datagrams, so the single error also shows that neither the wrong
    // magic nor type 8 is logged at that level.
    const QStringList errors = log.lines().filter(QStringLiteral("ERROR"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Unrecognized message schema")));

    // A Status cut short after its id: a dial frequency of 0.
    wsjtx.sendAndSettle(msg::MessageWriter(msg::Status).utf8(QStringLiteral("short")).bytes());
    // The missing frequency reads as 0, which still gives a band name, so the instance is
    // registered all the same.
    EXPECT_EQ(udp->band().value(QStringLiteral("127.0.0.1_short")), QStringLiteral("2190M"));
}

TEST_F(WsjtxUDPTest, QsoLoggedIsHandedOnOnlyWithLogQsos)
{
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    msg::QsoFields qso;
    // A decode's mark for JT65 in place of the mode's name; the logged record must carry the name.
    qso.mode = QStringLiteral("#");
    qso.name = QStringLiteral("Ann");
    wsjtx.sendAndSettle(msg::qsoLogged(qso));
    udp->waitForLoggedQsos();
    EXPECT_TRUE(services->loggedQsos().empty());

    // Switched on while the interface runs: the setting is looked up when a QSO arrives, so no
    // restart is needed.
    settings().set(QStringLiteral("Log QSOs"), true);
    const QByteArray oldTz = qgetenv("TZ");
    // Twelve hours behind UTC and fourteen ahead. Taken as local time, 12:34 would become 00:34 in
    // the first zone and 02:34 of the next day in the second, so a conversion would show in the
    // date or the time.
    for (const char* zone : { "Etc/GMT+12", "Pacific/Kiritimati" }) {
        qputenv("TZ", zone);
        // Makes the C library read TZ again; changing the variable alone may not reach its time
        // functions.
        tzset();
        qso.call = QStringLiteral("K1ABC/") + QString::fromLatin1(zone).left(3); // one QSO per zone
        wsjtx.sendAndSettle(msg::qsoLogged(qso)); // from an instance that never sent a Status
    }
    // The zone belongs to the whole process, so it is put back before other tests run.
    oldTz.isEmpty() ? qunsetenv("TZ") : qputenv("TZ", oldTz);
    tzset();
    wsjtx.sendAndSettle(test::fixture(QStringLiteral("qso-logged.hex")));
    udp->waitForLoggedQsos();
    const auto logged = services->loggedQsos();
    // Two zones and the fixture. The QSO that came before the setting was switched on is not
    // handed on afterwards.
    ASSERT_EQ(logged.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(logged[i].value(QStringLiteral("qso_date")), QStringLiteral("20150101"));
        EXPECT_EQ(logged[i].value(QStringLiteral("time_on")), QStringLiteral("1234"));
        EXPECT_EQ(logged[i].value(QStringLiteral("mode")), QStringLiteral("JT65"));
        EXPECT_EQ(logged[i].value(QStringLiteral("band")), QStringLiteral("20M"));
        EXPECT_EQ(logged[i].value(QStringLiteral("freq")), QStringLiteral("14.076"));
        EXPECT_EQ(logged[i].value(QStringLiteral("name")), QStringLiteral("Ann"));
        // The exact count catches a field too many or too few, which the checks by name would
        // miss.
        EXPECT_EQ(logged[i].size(), 12);
    }
    // What WSJT-X 2.6.1 sent.
    EXPECT_EQ(logged[2].value(QStringLiteral("call")), QStringLiteral("K1ABC"));
    EXPECT_EQ(logged[2].value(QStringLiteral("gridsquare")), QStringLiteral("FN42"));
    EXPECT_EQ(logged[2].value(QStringLiteral("freq")), QStringLiteral("14.0767"));
    // The date is sent as a Julian day number, so the expected text is made from that number.
    EXPECT_EQ(logged[2].value(QStringLiteral("qso_date")),
        QDate::fromJulianDay(2461392).toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(logged[2].value(QStringLiteral("time_on")), QStringLiteral("0346"));
    EXPECT_EQ(logged[2].value(QStringLiteral("rst_sent")), QStringLiteral("-13"));
    EXPECT_EQ(logged[2].value(QStringLiteral("rst_rcvd")), QStringLiteral("-11"));
    EXPECT_EQ(logged[2].value(QStringLiteral("tx_pwr")), QStringLiteral("5"));
}

TEST_F(WsjtxUDPTest, QsosKeepTheirOrderAndNeverHoldTheGuiThread)
{
    settings().set(QStringLiteral("Log QSOs"), true);
    // Makes the fake services wait at qsoGate, as a logging program would that doesn't answer.
    services->holdQsos = true;
    auto udp = start();
    const QByteArray sender = SenderAddress::fromEndpoint(QHostAddress::LocalHost, 2237);
    for (const char* call : { "K1AAA", "K1BBB", "K1CCC" }) {
        msg::QsoFields qso;
        qso.call = QString::fromLatin1(call);
        // The gate is still shut here, so a call that waited for its write would hang the test on
        // the first QSO.
        udp->receiveDatagram(msg::qsoLogged(qso), sender); // returns while the logging program is busy
    }
    // The interface is destroyed with all three QSOs unwritten. They must still be written, so the
    // work can't depend on the interface being alive.
    udp.reset(); // a restart doesn't wait for the logging program either
    EXPECT_TRUE(services->loggedQsos().empty());
    // One permit for each QSO; with fewer, the wait below would run out of time.
    services->qsoGate.release(3);
    // What became of each is told to the shell, which outlives the interface.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.handedOn().size() == 3; }, 10000));
    const auto logged = services->loggedQsos();
    EXPECT_EQ(logged[0].value(QStringLiteral("call")), QStringLiteral("K1AAA"));
    EXPECT_EQ(logged[1].value(QStringLiteral("call")), QStringLiteral("K1BBB"));
    EXPECT_EQ(logged[2].value(QStringLiteral("call")), QStringLiteral("K1CCC"));
}

TEST_F(WsjtxUDPTest, WhatBecameOfEachQsoIsToldToTheShellAndNothingIsTriedAgain)
{
    settings().set(QStringLiteral("Log QSOs"), true);
    // The fake services report a failure for this call and succeed for the others.
    services->failingCall = QStringLiteral("K2BAD");
    auto udp = start();
    const QByteArray sender = SenderAddress::fromEndpoint(QHostAddress::LocalHost, 2237);
    for (const char* call : { "K1ABC", "K2BAD", "K3DEF" }) {
        msg::QsoFields qso;
        qso.call = QString::fromLatin1(call);
        udp->receiveDatagram(msg::qsoLogged(qso), sender);
    }
    udp->waitForLoggedQsos();
    const auto handedOn = shell.handedOn();
    // The failure in the middle doesn't hold up the QSO behind it, and the outcomes arrive in the
    // order the QSOs came in.
    ASSERT_EQ(handedOn.size(), 3u);
    EXPECT_EQ(handedOn[0].first.value(QStringLiteral("call")), QStringLiteral("K1ABC"));
    // No text means the write succeeded; otherwise the second part holds the error to show.
    EXPECT_EQ(handedOn[0].second, std::nullopt);
    EXPECT_EQ(handedOn[1].first.value(QStringLiteral("call")), QStringLiteral("K2BAD"));
    EXPECT_EQ(handedOn[1].first.value(QStringLiteral("band")), QStringLiteral("20M"));
    EXPECT_EQ(handedOn[1].first.value(QStringLiteral("time_on")), QStringLiteral("1234"));
    EXPECT_EQ(handedOn[1].second,
        std::optional<QString>(QStringLiteral("RUMlog's script failed: execution error: RUMlog got an error (-600)")));
    EXPECT_EQ(handedOn[2].second, std::nullopt);
    // The fake counts failed attempts too, so three writes for three QSOs means K2BAD was tried
    // once.
    EXPECT_EQ(services->loggedQsos().size(), 3u);
}

// WSJT-X reports a QSO again (a copy through another interface, the operator logging it once more): a QSO whose
// write failed is written then, one written or being written is not.
TEST_F(WsjtxUDPTest, OnlyAQsoWhoseWriteFailedIsWrittenWhenItComesAgain)
{
    settings().set(QStringLiteral("Log QSOs"), true);
    auto udp = start();
    quint16 port = 50000;
    // From a new source port each time, so that no copy is dropped as the datagram before it.
    const auto report = [&](const QString& call) {
        msg::QsoFields qso;
        qso.call = call;
        udp->receiveDatagram(msg::qsoLogged(qso), SenderAddress::fromEndpoint(QHostAddress::LocalHost, ++port));
    };
    const auto writes = [&](const QString& call) {
        const auto logged = services->loggedQsos();
        return std::count_if(logged.begin(), logged.end(),
            [&](const QVariantMap& qso) { return qso.value(QStringLiteral("call")) == call; });
    };

    // The logging program wasn't running; then it is, and the QSO comes again; then a third time.
    services->failingCall = QStringLiteral("K1ABC");
    report(QStringLiteral("K1ABC"));
    udp->waitForLoggedQsos();
    // Cleared after the first write has finished; changed earlier, that write might have
    // succeeded.
    services->failingCall.clear();
    report(QStringLiteral("K1ABC"));
    udp->waitForLoggedQsos();
    report(QStringLiteral("K1ABC"));
    udp->waitForLoggedQsos();
    // The first write fails, the second succeeds, and the third report is a repeat of a written
    // QSO and starts nothing.
    EXPECT_EQ(writes(QStringLiteral("K1ABC")), 2);
    auto handedOn = shell.handedOn();
    // A dropped repeat isn't told to the shell, so there are two outcomes for three reports.
    ASSERT_EQ(handedOn.size(), 2u);
    EXPECT_TRUE(handedOn[0].second.has_value()); // the failure is shown
    EXPECT_EQ(handedOn[1].second, std::nullopt);

    // Copies that arrive while the write runs are one write; so are those of a write that fails, until it has.
    services->holdQsos = true;
    report(QStringLiteral("K2DEF"));
    report(QStringLiteral("K2DEF"));
    services->failingCall = QStringLiteral("K3BAD");
    report(QStringLiteral("K3BAD"));
    report(QStringLiteral("K3BAD"));
    // Two permits for four reports: one for K2DEF and one for K3BAD. A copy queued as a write of
    // its own would need a third, and the next line would wait for it.
    services->qsoGate.release(2);
    udp->waitForLoggedQsos();
    EXPECT_EQ(writes(QStringLiteral("K2DEF")), 1);
    EXPECT_EQ(writes(QStringLiteral("K3BAD")), 1);
    // The gate still applies, so the write that is about to be tried again needs its own permit.
    services->qsoGate.release(1);
    report(QStringLiteral("K3BAD")); // fails again, and says so again
    udp->waitForLoggedQsos();
    EXPECT_EQ(writes(QStringLiteral("K3BAD")), 2);
    handedOn = shell.handedOn();
    // Two outcomes for K1ABC, one for K2DEF and two for K3BAD, which makes the last failure number
    // 4.
    ASSERT_EQ(handedOn.size(), 5u);
    EXPECT_EQ(handedOn[4].first.value(QStringLiteral("call")), QStringLiteral("K3BAD"));
    EXPECT_TRUE(handedOn[4].second.has_value());
}

TEST_F(WsjtxUDPTest, ReplyGoesBackToTheDecodingSender)
{
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    msg::DecodeFields decode;
    // Values other than the zero a lost field would read as, so the comparison with the Reply
    // shows whether they were carried over.
    decode.snr = -15;
    decode.deltaTime = 0.7;
    decode.deltaFrequency = 1017;
    decode.message = QStringLiteral("CQ DX K1ABC FN42");
    wsjtx.send(msg::status(QStringLiteral("WSJT-X"), 14076000));
    wsjtx.sendAndSettle(msg::decode(decode));
    ASSERT_EQ(udp->cqList().size(), 1);

    // The list has one row, so -1 and 1 lie just outside it on both sides and must send nothing.
    udp->reply(-1);
    udp->reply(1);
    udp->reply(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            wsjtx.collect();
            return !wsjtx.received.isEmpty();
        },
        10000));
    // Gives a Reply to one of the two bad rows time to arrive; without this, the count of 1 would
    // prove little.
    wsjtx.sendAndSettle();
    ASSERT_EQ(wsjtx.received.size(), 1);
    // The Reply repeats the fields of the decode it answers, which is why it can be built from the
    // same DecodeFields.
    EXPECT_EQ(wsjtx.received[0], msg::reply(decode));
    ASSERT_TRUE(QTest::qWaitFor([&] { return udp->intake().tasksInFlight() == 0; }, 10000));
}

TEST_F(WsjtxUDPTest, AStreamFromWsjtx261)
{
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    wsjtx.sendAndSettle(test::fixture(QStringLiteral("heartbeat.hex")));
    ASSERT_EQ(wsjtx.received.size(), 1);
    EXPECT_EQ(wsjtx.received[0], msg::replay(QStringLiteral("WSJT-X")));
    // The Status has to go ahead of the decodes: they aren't marked as asked for here, and their
    // rows take their band from it.
    wsjtx.send(test::fixture(QStringLiteral("status.hex")));
    wsjtx.send(test::fixture(QStringLiteral("decode-jt65-cq.hex")));
    wsjtx.sendAndSettle(test::fixture(QStringLiteral("decode-jt9-cq.hex")));
    ASSERT_EQ(udp->cqList().size(), 2); // the same CQ in another mode is another record
    const QVariantMap& jt65 = udp->cqList().at(0);
    EXPECT_EQ(jt65.value(QStringLiteral("Call")), QStringLiteral("K1ABC"));
    EXPECT_EQ(jt65.value(QStringLiteral("Grid")), QStringLiteral("FN42"));
    EXPECT_EQ(jt65.value(QStringLiteral("Time")), QStringLiteral("1234"));
    EXPECT_EQ(jt65.value(QStringLiteral("dB")), QStringLiteral("-13"));
    EXPECT_EQ(jt65.value(QStringLiteral("Mode")), QStringLiteral("JT65"));
    EXPECT_EQ(jt65.value(QStringLiteral("Band")), QStringLiteral("20M"));
    EXPECT_EQ(udp->cqList().at(1).value(QStringLiteral("Mode")), QStringLiteral("JT9"));
    wsjtx.sendAndSettle(test::fixture(QStringLiteral("close.hex")));
    // Both rows came from the sender that closed, so the list is empty, and the status line falls
    // back to the port.
    EXPECT_EQ(udp->cqList().size(), 0);
    EXPECT_EQ(shell.info.back(), QStringLiteral("Listening for WSJT-X on port %1").arg(udp->boundPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return udp->intake().tasksInFlight() == 0; }, 10000));
}

TEST_F(WsjtxUDPTest, StopKeepsTheListAndForgetsInstances)
{
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    wsjtx.send(msg::status(QStringLiteral("WSJT-X"), 14076000));
    wsjtx.sendAndSettle(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABC FN42")));
    // Started after the traffic, so the errors counted below can come from stop() alone.
    test::LogCapture log;
    udp->stop();
    // The rows stay readable after the stop, while the bands are dropped with the registrations.
    EXPECT_EQ(udp->cqList().size(), 1);
    EXPECT_TRUE(udp->band().isEmpty());
    EXPECT_EQ(shell.info.back(), std::nullopt);
    EXPECT_EQ(log.lines().filter(QStringLiteral("ERROR")).size(), 0); // the group was joined, so it is left cleanly
    udp->reply(0); // a stopped interface answers nobody
    // Nothing is expected, so there is no condition to wait for; a short pause gives a wrong
    // answer time to arrive.
    QTest::qWait(50);
    wsjtx.collect();
    EXPECT_TRUE(wsjtx.received.isEmpty());
    // Counted after the stop: a task still running for the decode may finish during the pause, but
    // must not add a notification.
    const auto notifications = shell.cqNotifications.size();
    QTest::qWait(50);
    EXPECT_EQ(shell.cqNotifications.size(), notifications); // later answers are dropped
}

// Each run of the fuzzer starts from an interface that forgot the run before: nothing of it may be left.
TEST_F(WsjtxUDPTest, ForgettingWhatWasHeardStartsAfresh)
{
    settings().set(QStringLiteral("Log QSOs"), true);
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    const QByteArray cq = msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABC FN42"));
    msg::QsoFields qso;
    qso.call = QStringLiteral("K1ABC");
    // One round of everything the interface remembers: the request for a Replay, the band, the row
    // and the QSO. A failed ASSERT in here leaves only the lambda, so the checks after the call
    // still run.
    const auto hear = [&] {
        wsjtx.send(msg::heartbeat());
        wsjtx.send(msg::status(QStringLiteral("WSJT-X"), 14076000));
        wsjtx.send(cq);
        wsjtx.sendAndSettle(msg::qsoLogged(qso));
        udp->waitForLoggedQsos();
        ASSERT_TRUE(QTest::qWaitFor([&] { return udp->intake().tasksInFlight() == 0; }, 5000));
    };
    hear();
    ASSERT_EQ(wsjtx.received.size(), 1); // the Replay
    ASSERT_EQ(udp->cqList().size(), 1);
    ASSERT_EQ(services->loggedQsos().size(), 1u);

    // Unlike stop(), this leaves the socket bound, so the same peer can go on sending to the same
    // port.
    udp->forgetHeard();
    EXPECT_TRUE(udp->band().isEmpty());
    EXPECT_TRUE(udp->cqList().isEmpty());
    EXPECT_EQ(shell.info.back(), QStringLiteral("Listening for WSJT-X on port %1").arg(udp->boundPort()));

    // The same datagrams again are taken as the first time: a Replay, the row, the QSO (no repeat, no copy).
    hear();
    // The peer's received list adds up over both rounds, so 2 means one more Replay request. The
    // CQ list was emptied and holds one row again, and the QSO is written a second time because
    // the first is forgotten.
    EXPECT_EQ(wsjtx.received.size(), 2);
    EXPECT_EQ(udp->cqList().size(), 1);
    EXPECT_EQ(services->loggedQsos().size(), 2u);
}

TEST_F(WsjtxUDPTest, APortOutOfRangeIsLoggedAndNothingListens)
{
    // Cut to 16 bits, 65536 would become 0, a request for a free port, and -5 would become 65531.
    // The last value doesn't fit into 32 bits either, so the full number has to be checked and
    // shown.
    for (const qlonglong port : { qlonglong(65536), qlonglong(-5), qlonglong(1000000000000000) }) {
        test::LogCapture log;
        settings().set(QStringLiteral("WSJTX port"), port);
        WsjtxUDP outOfRange(platform.platform, shell, services);
        EXPECT_FALSE(outOfRange.listenPort());
        EXPECT_EQ(outOfRange.boundPort(), 0);
        const QStringList errors = log.lines().filter(QStringLiteral("ERROR"));
        // A single error: the port is refused before a bind is tried, so no second message about
        // the socket follows.
        ASSERT_EQ(errors.size(), 1) << port;
        EXPECT_TRUE(errors[0].contains(QStringLiteral("\"WSJTX port\" %1 is outside 0 to 65535").arg(port)))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QStringLiteral("init()")));
        EXPECT_EQ(shell.info.back(), QStringLiteral("Not listening for WSJT-X: port %1 is outside 0 to 65535").arg(port));
    }
    // A group setting with the socket never bound: leaving the group fails and says so.
    settings().set(QStringLiteral("WSJTX address"), QStringLiteral("239.255.41.1"));
    WsjtxUDP negative(platform.platform, shell, services);
    // The port setting still holds the last value from the loop, so building the interface has
    // logged its own error. Capturing starts after that and sees stop() alone.
    test::LogCapture stopLog;
    negative.stop();
    const QStringList stopErrors = stopLog.lines().filter(QStringLiteral("ERROR"));
    ASSERT_EQ(stopErrors.size(), 1);
    EXPECT_TRUE(stopErrors[0].contains(QStringLiteral("stop()")));
}

// Where the socket listens for each kind of "WSJTX address", as the kernel shows it in /proc/net/udp. A
// group is joined on every interface, so its cases run in the private network namespace (WsjtxGroupTest).
TEST_F(WsjtxUDPTest, TheSocketListensWhereTheAddressSays)
{
    // One of this computer's own addresses that is not a loopback address, if it has one: only bound to,
    // nothing is sent there.
    QString ownAddress;
    // Takes the first match. On a computer with loopback addresses only, the text stays empty and
    // its case is left out.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && ownAddress.isEmpty())
            ownAddress = a.toString();

    struct Case {
        QVariant setting;
        QString listensOn; // empty: nothing listens
        int errors;
    };
    std::vector<Case> cases = {
        { QVariant(), QStringLiteral("127.0.0.1"), 0 }, { QString(""), QStringLiteral("127.0.0.1"), 0 },
        { QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), 0 },
        { QStringLiteral(" 127.0.0.2 "), QStringLiteral("127.0.0.2"), 0 },
        { QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), 0 }, // every interface, named as such
        { QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), 1 }, // no IP address: loopback, and said
        { QStringLiteral("192.0.2.1"), QString(), 2 }, // not this computer's: the bind and receiving fail
    };
    if (!ownAddress.isEmpty())
        cases.push_back({ ownAddress, ownAddress, 0 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.toString().toStdString());
        settings().set(QStringLiteral("WSJTX address"), c.setting);
        // Has to exist before the interface does, because the socket is bound and the errors are
        // logged during construction.
        test::LogCapture log;
        auto udp = std::make_unique<WsjtxUDP>(platform.platform, shell, services);
        EXPECT_EQ(log.lines().filter(QStringLiteral("ERROR")).size(), c.errors) << log.lines().join('\n').toStdString();
        if (c.listensOn.isEmpty()) {
            EXPECT_EQ(udp->boundPort(), 0);
            continue;
        }
        ASSERT_NE(udp->boundPort(), 0);
        // The system's own table is compared with a list of one, so a second socket on the same
        // port would show as well.
        EXPECT_EQ(test::udpListenersOnPort(udp->boundPort()), QStringList { c.listensOn });
        EXPECT_TRUE(
            log.contains(QStringLiteral("Listening for WSJT-X on %1:%2").arg(c.listensOn).arg(udp->boundPort())));
        test::LogCapture stopLog;
        udp->stop();
        EXPECT_TRUE(stopLog.lines().filter(QStringLiteral("ERROR")).isEmpty());
        EXPECT_TRUE(test::udpListenersOnPort(udp->boundPort()).isEmpty());
    }
}

TEST_F(WsjtxUDPTest, ALoopbackSettingStillReceivesAndAnswers)
{
    settings().remove(QStringLiteral("WSJTX address"));
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    wsjtx.sendAndSettle(msg::heartbeat());
    EXPECT_EQ(wsjtx.received, QList<QByteArray> { msg::replay(QStringLiteral("WSJT-X")) });
    wsjtx.sendAndSettle(msg::status(QStringLiteral("WSJT-X"), 14076000));
    EXPECT_EQ(udp->band().size(), 1);
}

// A burst sent while the GUI thread is busy (here: not running its event loop at all) waits in the socket's
// receive buffer; the system's default buffer holds about 256 such datagrams.
TEST_F(WsjtxUDPTest, ABurstOf600DatagramsAllArrive)
{
    auto udp = start();
    QUdpSocket probe;
    // A second socket finds out what the system grants. It may give less than was asked for
    // without an error, so the size is read back.
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    probe.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, WsjtxUDP::kReceiveBufferBytes);
    if (probe.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toLongLong() < WsjtxUDP::kReceiveBufferBytes)
        GTEST_SKIP() << "this system limits UDP receive buffers below 4 MB (net.core.rmem_max)";

    constexpr int kBurst = 600;
    Peer wsjtx(udp->boundPort());
    // Each datagram has its own id and so adds an entry to the band map; its size then counts the
    // datagrams that got through.
    for (int i = 0; i < kBurst; ++i)
        wsjtx.send(msg::status(QStringLiteral("WSJT-X-%1").arg(i), 14076000));

    // Between batches the event loop runs: work queued to the GUI thread is done while the burst is read.
    QList<int> seen;
    // Notes how many were read so far and queues itself again until all 600 are in. It captures
    // itself and seen by reference, so both have to live until the last queued call has run, which
    // the wait further down sees to.
    std::function<void()> look = [&] {
        seen.append(static_cast<int>(udp->band().size()));
        if (seen.last() < kBurst)
            QMetaObject::invokeMethod(udp.get(), look, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(udp.get(), look, Qt::QueuedConnection);

    wsjtx.sendAndSettle();
    EXPECT_EQ(udp->band().size(), kBurst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && seen.last() == kBurst; }, 10000));
    // A count between 0 and 600 can only be noted if the event loop got a turn in the middle of
    // the burst.
    EXPECT_TRUE(std::any_of(seen.cbegin(), seen.cend(), [&](int n) { return n > 0 && n < kBurst; }))
        << "the burst was read in one go";
}

// A burst longer than one batch is finished by the batch's continuation; a readyRead that comes after it
// finds nothing left to read. The socket must still hear what comes next.
TEST_F(WsjtxUDPTest, TheSocketStillHearsAfterABurstIsFinishedBetweenNotifications)
{
    auto udp = start();
    Peer wsjtx(udp->boundPort());
    int sent = 0;
    // The lengths leave one or two datagrams over after full batches, and one burst needs three
    // batches. Several bursts in a row matter, since a socket that stopped hearing would show it
    // at the next one.
    for (const int burst : { WsjtxUDP::kDatagramsPerBatch + 1, WsjtxUDP::kDatagramsPerBatch + 2,
             2 * WsjtxUDP::kDatagramsPerBatch + 1, WsjtxUDP::kDatagramsPerBatch + 1 }) {
        for (int i = 0; i < burst; ++i, ++sent)
            wsjtx.send(msg::status(QStringLiteral("WSJT-X-%1").arg(sent), 14076000));
        wsjtx.sendAndSettle();
        // The ids run on across the bursts, so the map grows by each burst and its size must equal
        // the total sent so far.
        ASSERT_EQ(udp->band().size(), sent) << "after a burst of " << burst;
    }
}

// Until an instance's Status names its band, the status line says where the interface listens, or why it
// doesn't; a stop clears it.
TEST_F(WsjtxUDPTest, TheStatusLineSaysWhereTheInterfaceListens)
{
    auto udp = start();
    const QString listening = QStringLiteral("Listening for WSJT-X on port %1").arg(udp->boundPort());
    // The whole history is compared: starting up writes one status line and nothing before it.
    EXPECT_EQ(shell.info, (std::vector<std::optional<QString>> { listening }));
    Peer wsjtx(udp->boundPort());
    wsjtx.sendAndSettle(msg::status(QStringLiteral("WSJT-X"), 14076000));
    EXPECT_EQ(shell.info.back(), QStringLiteral("Got status from 1 WSJT-X instance"));
    wsjtx.sendAndSettle(msg::close());
    EXPECT_EQ(shell.info.back(), listening);
    udp->stop();
    EXPECT_EQ(shell.info.back(), std::nullopt);

    // A port another program holds without sharing it.
    QUdpSocket holder;
    // Refusing to share the address makes the interface's bind to this port fail while holder is
    // alive.
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
    settings().set(QStringLiteral("WSJTX port"), holder.localPort());
    test::LogCapture log;
    WsjtxUDP taken(platform.platform, shell, services);
    EXPECT_EQ(taken.boundPort(), 0);
    // Stops the test before the text is read below, which needs a value to be there.
    ASSERT_TRUE(shell.info.back().has_value());
    EXPECT_TRUE(
        shell.info.back()->startsWith(QStringLiteral("Can't listen for WSJT-X on port %1: ").arg(holder.localPort())))
        << shell.info.back()->toStdString();
    // The log names the address as well, while the status line has the port alone.
    EXPECT_TRUE(log.contains(QStringLiteral("Can't listen for WSJT-X on 127.0.0.1:%1").arg(holder.localPort())));
}
