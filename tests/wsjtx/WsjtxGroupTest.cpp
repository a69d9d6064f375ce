// The UDP interface with a multicast group, and WSJT-X reaching it through more than one interface. A group is
// joined on every interface, so these tests run only inside the private network namespace that
// tests/support/netns-run.sh makes (loopback up, a veth pair standing for the network card): neither their
// datagrams nor the kernel's membership reports leave it. Anywhere else they skip and say why.

#include "UdpPeer.h"
#include "base/RegisteredDefaults.h"
#include "platform/NetworkChanges.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtEndian>

using namespace qm;
namespace msg = qm::wsjtxmsg;
using qm::test::FakeStationServices;
using qm::test::RecordingShell;

namespace {

const QString kGroup = QStringLiteral("239.255.41.1");

// Empty inside the namespace; otherwise why these tests can't run here.
QString whyNoPrivateNetwork()
{
    const QString card = qEnvironmentVariable("QUELLMARK_TEST_NETNS");
    if (card.isEmpty())
        return QStringLiteral("not inside the private network namespace of tests/support/netns-run.sh, which the "
                              "ctest entry wsjtx_group_tests makes: a group joined here would reach this machine's "
                              "network");
    // Only the namespace's own interfaces may be there: never join anything on a real network.
    QStringList names;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        names.append(i.name());
    names.sort();
    if (names != QStringList { QStringLiteral("lo"), card, QStringLiteral("qm-wire") })
        return QStringLiteral("the interfaces here (%1) are not those of the private network namespace")
            .arg(names.join(QStringLiteral(", ")));
    return {};
}

QNetworkInterface card()
{
    return QNetworkInterface::interfaceFromName(qEnvironmentVariable("QUELLMARK_TEST_NETNS"));
}

QHostAddress cardAddress()
{
    return QHostAddress(qEnvironmentVariable("QUELLMARK_TEST_NETNS_CARD_ADDRESS"));
}

QNetworkInterface loopback()
{
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
            return i;
    return {};
}

// Loopback plus every interface that is up and can multicast, as QNetworkInterface lists them.
QStringList multicastInterfaces()
{
    QStringList names;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack)
            || (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::CanMulticast)))
            names.append(i.name());
    }
    names.sort();
    return names;
}

// The interfaces on which the kernel holds a membership of 'group', from /proc/net/igmp.
QStringList interfacesJoinedTo(const QHostAddress& group)
{
    // Each group is printed as the 32-bit word of its network-order bytes, in this machine's byte order.
    const QString hex
        = QStringLiteral("%1").arg(qToBigEndian(group.toIPv4Address()), 8, 16, QLatin1Char('0')).toUpper();
    QFile file(QStringLiteral("/proc/net/igmp"));
    if (!file.open(QIODevice::ReadOnly))
        return { QStringLiteral("(no /proc/net/igmp)") };
    QStringList names;
    QString device;
    file.readLine(); // header
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine());
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (!line.startsWith(QLatin1Char('\t')) && fields.size() >= 2) {
            device = fields.at(1);
            // A name of ten letters or more runs into the colon after it.
            if (device.endsWith(QLatin1Char(':')))
                device.chop(1);
        } else if (!fields.isEmpty() && fields.at(0) == hex)
            names.append(device);
    }
    names.sort();
    return names;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Runs ip(8) in the namespace; empty when it succeeded, otherwise why not.
QString ip(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("ip %1 failed: %2")
            .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAllStandardError()));
    return {};
}

// A network card plugged in while the interface runs: the veth pair qm-late (10.204.0.1/24) and its far end
// qm-late-wire, added on demand and gone again with the object, so the next test finds the namespace as made.
class LateCard {
public:
    static inline const QString kName = QStringLiteral("qm-late");
    static inline const QString kWire = QStringLiteral("qm-late-wire");
    static inline const QHostAddress kAddress = QHostAddress(QStringLiteral("10.204.0.1"));

    ~LateCard()
    {
        if (m_added)
            ip({ QStringLiteral("link"), QStringLiteral("del"), kName });
    }

    // The pair with the card's address, both ends up; empty when done, otherwise why not.
    QString plugIn()
    {
        QString why = ip({ QStringLiteral("link"), QStringLiteral("add"), kName, QStringLiteral("type"),
            QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), kWire });
        m_added = why.isEmpty();
        for (const QStringList& step :
            { QStringList { QStringLiteral("addr"), QStringLiteral("add"), kAddress.toString() + QStringLiteral("/24"),
                  QStringLiteral("dev"), kName },
                QStringList { QStringLiteral("link"), QStringLiteral("set"), kName, QStringLiteral("up") },
                QStringList { QStringLiteral("link"), QStringLiteral("set"), kWire, QStringLiteral("up") } })
            if (why.isEmpty())
                why = ip(step);
        return why;
    }
    QString setUp(bool up)
    {
        return ip({ QStringLiteral("link"), QStringLiteral("set"), kName,
            up ? QStringLiteral("up") : QStringLiteral("down") });
    }
    // Removes both ends.
    QString unplug()
    {
        const QString why = ip({ QStringLiteral("link"), QStringLiteral("del"), kName });
        m_added = !why.isEmpty();
        return why;
    }

    static QNetworkInterface interface() { return QNetworkInterface::interfaceFromName(kName); }

private:
    bool m_added = false;
};

// Calls 'send' at once and every 100 ms after until 'done' holds, for at most 'timeoutMs': WSJT-X sends
// again and again, and a datagram sent before the group was joined on its interface is lost.
template <typename Send, typename Done> bool sendUntil(Send send, Done done, int timeoutMs = 10000)
{
    QElapsedTimer sinceSent;
    return QTest::qWaitFor(
        [&] {
            if (!sinceSent.isValid() || sinceSent.hasExpired(100)) {
                send();
                sinceSent.start();
            }
            return done();
        },
        timeoutMs);
}

// The namespace's limit of group memberships per socket, set for the life of the object.
class MembershipLimit {
public:
    explicit MembershipLimit(int limit)
    {
        QFile read(kPath);
        if (!read.open(QIODevice::ReadOnly))
            return;
        m_before = read.readAll();
        m_set = write(QByteArray::number(limit) + '\n');
    }
    ~MembershipLimit()
    {
        if (m_set) {
            EXPECT_TRUE(write(m_before));
        }
    }
    bool set() const { return m_set; }

private:
    static inline const QString kPath = QStringLiteral("/proc/sys/net/ipv4/igmp_max_memberships");

    static bool write(const QByteArray& value)
    {
        QFile file(kPath);
        return file.open(QIODevice::WriteOnly) && file.write(value) == value.size() && file.flush();
    }

    QByteArray m_before;
    bool m_set = false;
};

// A WSJT-X instance on this computer: one socket on every local address, one port.
class Instance : public test::UdpPeer {
public:
    explicit Instance(quint16 target)
        : UdpPeer(target, QHostAddress(QHostAddress::AnyIPv4))
    {
    }
    void toGroup(const QNetworkInterface& through, const QByteArray& datagram)
    {
        sendToGroup(QHostAddress(kGroup), through, datagram);
    }
};

class WsjtxGroupTest : public test::UdpInterfaceTest {
protected:
    void SetUp() override
    {
        if (const QString why = whyNoPrivateNetwork(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        settings().set(QStringLiteral("WSJTX address"), kGroup);
    }
};

} // namespace

TEST_F(WsjtxGroupTest, TheGroupIsJoinedOnLoopbackAndEveryMulticastInterfaceAndLeftAtStop)
{
    ASSERT_TRUE(interfacesJoinedTo(QHostAddress(kGroup)).isEmpty());
    test::LogCapture log;
    auto udp = start();
    QStringList joined = udp->joinedInterfaces();
    joined.sort();
    EXPECT_EQ(joined, multicastInterfaces());
    EXPECT_EQ(interfacesJoinedTo(QHostAddress(kGroup)), multicastInterfaces());
    EXPECT_TRUE(log.lines().filter(QStringLiteral("ERROR")).isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.lines()
                  .filter(QStringLiteral("INFO"))
                  .filter(QStringLiteral("Listening for WSJT-X on 0.0.0.0:%1").arg(udp->boundPort()))
                  .size(),
        1);
    const QStringList joinLine
        = log.lines().filter(QStringLiteral("INFO")).filter(QStringLiteral("Joined multicast group"));
    ASSERT_EQ(joinLine.size(), 1);
    for (const QString& name : multicastInterfaces())
        EXPECT_TRUE(joinLine[0].contains(name)) << joinLine[0].toStdString();
    EXPECT_EQ(shell.info.back(), QStringLiteral("Listening for WSJT-X on port %1").arg(udp->boundPort()));

    test::LogCapture stopLog;
    udp->stop();
    EXPECT_TRUE(udp->joinedInterfaces().isEmpty());
    EXPECT_TRUE(interfacesJoinedTo(QHostAddress(kGroup)).isEmpty());
    EXPECT_TRUE(stopLog.lines().filter(QStringLiteral("ERROR")).isEmpty()) << stopLog.lines().join('\n').toStdString();
}

// An interface that refuses the join (here: the namespace allows a socket one membership only) is logged; the
// group stays joined on the others, and only those are left at stop.
TEST_F(WsjtxGroupTest, AnInterfaceThatRefusesTheJoinIsLoggedAndTheOthersKept)
{
    const QString limit = QStringLiteral("/proc/sys/net/ipv4/igmp_max_memberships");
    const auto write = [&](const QByteArray& value) {
        QFile file(limit);
        return file.open(QIODevice::WriteOnly) && file.write(value) == value.size() && file.flush();
    };
    QFile read(limit);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray before = read.readAll();
    if (!write("1\n"))
        GTEST_SKIP() << "the namespace's membership limit can't be set";
    const auto restore = qScopeGuard([&] { EXPECT_TRUE(write(before)); });

    test::LogCapture log;
    auto udp = start();
    const QStringList joined = udp->joinedInterfaces();
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(interfacesJoinedTo(QHostAddress(kGroup)), joined);
    const QStringList refused = log.lines().filter(QStringLiteral("ERROR")).filter(QStringLiteral("init()"));
    EXPECT_EQ(refused.size(), multicastInterfaces().size() - 1) << log.lines().join('\n').toStdString();
    for (const QString& line : refused)
        EXPECT_TRUE(line.contains(QStringLiteral("Can't join multicast group %1 on ").arg(kGroup)))
            << line.toStdString();
    EXPECT_EQ(log.lines()
                  .filter(QStringLiteral("INFO"))
                  .filter(QStringLiteral("Joined multicast group %1 on %2").arg(kGroup, joined[0]))
                  .size(),
        1);
    EXPECT_EQ(shell.info.back(), QStringLiteral("Listening for WSJT-X on port %1").arg(udp->boundPort()));

    test::LogCapture stopLog;
    udp->stop();
    EXPECT_TRUE(interfacesJoinedTo(QHostAddress(kGroup)).isEmpty());
    EXPECT_TRUE(stopLog.lines().filter(QStringLiteral("ERROR")).isEmpty()) << stopLog.lines().join('\n').toStdString();
}

// Where the socket listens, as the kernel shows it in /proc/net/udp: for a group every local address, so
// datagrams sent to the port itself arrive too.
TEST_F(WsjtxGroupTest, TheSocketListensWhereTheAddressSays)
{
    struct Case {
        QString setting;
        QString listensOn;
        bool joins;
    };
    const Case cases[] = {
        { kGroup, QStringLiteral("0.0.0.0"), true }, { QStringLiteral("224.0.0.1"), QStringLiteral("0.0.0.0"), true },
        { cardAddress().toString(), cardAddress().toString(), false }, // this computer's own address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        settings().set(QStringLiteral("WSJTX address"), c.setting);
        test::LogCapture log;
        auto udp = start();
        EXPECT_TRUE(log.lines().filter(QStringLiteral("ERROR")).isEmpty()) << log.lines().join('\n').toStdString();
        EXPECT_EQ(test::udpListenersOnPort(udp->boundPort()), QStringList { c.listensOn });
        EXPECT_EQ(udp->joinedInterfaces().isEmpty(), !c.joins);
        udp->stop();
        EXPECT_TRUE(test::udpListenersOnPort(udp->boundPort()).isEmpty());
    }
}

TEST_F(WsjtxGroupTest, UnicastTo127001AndTheGroupOverLoopbackAreBothAnswered)
{
    auto udp = start();
    Instance unicast(udp->boundPort());
    unicast.send(msg::heartbeat(QStringLiteral("unicast")));
    Instance group(udp->boundPort());
    group.toGroup(loopback(), msg::heartbeat(QStringLiteral("group")));
    for (const auto& [instance, id] : { std::pair { &unicast, "unicast" }, std::pair { &group, "group" } }) {
        SCOPED_TRACE(id);
        const QByteArray replay = msg::replay(QString::fromLatin1(id));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                instance->collect();
                return instance->received.contains(replay);
            },
            10000));
    }
    group.toGroup(loopback(), msg::status(QStringLiteral("group"), 14076000));
    unicast.send(msg::status(QStringLiteral("unicast"), 7074000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return udp->band().size() == 2; }, 10000));
    EXPECT_EQ(udp->band().value(QStringLiteral("127.0.0.1_group")), QStringLiteral("20M"));
    EXPECT_EQ(udp->band().value(QStringLiteral("127.0.0.1_unicast")), QStringLiteral("40M"));
}

// WSJT-X on this computer with only the network card ticked as its outgoing interface.
TEST_F(WsjtxGroupTest, ADatagramSentToTheGroupOutOfTheCardIsReceived)
{
    auto udp = start();
    Instance wsjtx(udp->boundPort());
    wsjtx.toGroup(card(), msg::heartbeat());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            wsjtx.collect();
            return wsjtx.received.contains(msg::replay());
        },
        10000));
    wsjtx.toGroup(card(), msg::status(QStringLiteral("WSJT-X"), 14076000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !udp->band().isEmpty(); }, 10000));
    EXPECT_EQ(udp->band().keys(), QStringList { QStringLiteral("127.0.0.1_WSJT-X") }); // this computer
    EXPECT_EQ(shell.info.back(), QStringLiteral("Got status from 1 WSJT-X instance"));
}

TEST_F(WsjtxGroupTest, ASecondListenerOnTheGroupHearsTheSameDatagrams)
{
    auto udp = start();
    QUdpSocket other; // another program on the group, as WSJT-X's other listeners join it
    ASSERT_TRUE(
        other.bind(QHostAddress::AnyIPv4, udp->boundPort(), QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    ASSERT_TRUE(other.joinMulticastGroup(QHostAddress(kGroup), card()));
    Instance wsjtx(udp->boundPort());
    const QByteArray status = msg::status(QStringLiteral("WSJT-X"), 14076000);
    wsjtx.toGroup(card(), status);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !udp->band().isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.hasPendingDatagrams(); }, 10000));
    EXPECT_EQ(other.receiveDatagram().data(), status);
}

// WSJT-X sending every message through two interfaces, from one port: to the port on 127.0.0.1 and on the
// card's address, or to the group through loopback and through the card. One instance, one Replay, one row,
// one QSO; and a QSO Logged sent again a second later is not written twice either.
TEST_F(WsjtxGroupTest, CopiesThroughTwoInterfacesAreTakenOnce)
{
    settings().set(QStringLiteral("Log QSOs"), true);
    settings().set(QStringLiteral("Call"), QStringLiteral("W9XYZ"));
    settings().set(QStringLiteral("Notification for own call"), true);
    for (const bool throughTheGroup : { false, true }) {
        SCOPED_TRACE(throughTheGroup ? "through the group" : "to the port itself");
        RecordingShell caseShell;
        auto caseServices = std::make_shared<FakeStationServices>();
        WsjtxUDP udp(platform.platform, caseShell, caseServices);
        const quint16 port = udp.boundPort();
        Instance wsjtx(port);
        const auto both = [&](const QByteArray& datagram) {
            if (throughTheGroup) {
                wsjtx.toGroup(loopback(), datagram);
                wsjtx.toGroup(card(), datagram);
            } else {
                wsjtx.send(datagram);
                wsjtx.sendTo(cardAddress(), datagram);
            }
        };

        both(msg::heartbeat());
        wsjtx.sendAndSettle();
        both(msg::status(QStringLiteral("WSJT-X"), 14076000));
        both(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("CQ K1ABC FN42")));
        both(msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("W9XYZ K1ABC FN42")));
        msg::QsoFields qso;
        both(msg::qsoLogged(qso));
        wsjtx.sendAndSettle();
        QTest::qWait(100); // a copy that came late would be here now
        wsjtx.collect();
        EXPECT_EQ(wsjtx.received, QList<QByteArray> { msg::replay() });
        EXPECT_EQ(udp.band().keys(), QStringList { QStringLiteral("127.0.0.1_WSJT-X") });
        EXPECT_EQ(caseShell.info.back(), QStringLiteral("Got status from 1 WSJT-X instance"));
        EXPECT_EQ(udp.cqList().size(), 1);
        EXPECT_EQ(caseShell.notifications.size(), 1u);
        udp.waitForLoggedQsos();
        EXPECT_EQ(caseServices->loggedQsos().size(), 1u);

        // The same datagram once more from one address, a second later: still one QSO, and the log says so.
        test::LogCapture log;
        QTest::qWait(1000);
        wsjtx.send(msg::qsoLogged(qso));
        wsjtx.sendAndSettle();
        udp.waitForLoggedQsos();
        EXPECT_EQ(caseServices->loggedQsos().size(), 1u);
        EXPECT_EQ(log.lines().filter(QStringLiteral("INFO")).filter(QStringLiteral("The QSO with K1ABC")).size(), 1)
            << log.lines().join('\n').toStdString();

        // A later QSO with the same station is a new one.
        qso.msSinceMidnight += 20 * 60 * 1000;
        both(msg::qsoLogged(qso));
        wsjtx.sendAndSettle();
        udp.waitForLoggedQsos();
        EXPECT_EQ(caseServices->loggedQsos().size(), 2u);

        // A Clear through either interface clears the instance's rows.
        wsjtx.sendTo(cardAddress(), msg::clear());
        wsjtx.sendAndSettle();
        EXPECT_EQ(udp.cqList().size(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return udp.intake().tasksInFlight() == 0; }, 10000));
        udp.stop();
    }
}

// A first start with the registered defaults listens where WSJT-X sends by default; a stored port stands.
// WSJT-X's own port is fixed, so this runs only where no other program can hold it.
TEST_F(WsjtxGroupTest, AFirstStartListensOnWsjtxOwnPort)
{
    settings().registerDefaults(registeredDefaults());
    settings().remove(QStringLiteral("WSJTX port"));
    settings().remove(QStringLiteral("WSJTX address"));
    for (const auto& [stored, port] :
        { std::pair { QVariant(), quint16(2237) }, std::pair { QVariant(2238), quint16(2238) } }) {
        settings().set(QStringLiteral("WSJTX port"), stored);
        auto udp = start();
        EXPECT_EQ(udp->boundPort(), port);
        EXPECT_EQ(test::udpListenersOnPort(port), QStringList { QStringLiteral("127.0.0.1") });
        EXPECT_EQ(shell.info.back(), QStringLiteral("Listening for WSJT-X on port %1").arg(port));
        udp->stop();
    }
}

// The kernel's notifications of what the namespace's interfaces and addresses do, each step told.
TEST_F(WsjtxGroupTest, NetworkChangesTellsOfEveryChangeOfAnInterfaceOrAddress)
{
    NetworkChanges changes;
    ASSERT_TRUE(changes.notified());
    QSignalSpy told(&changes, &NetworkChanges::mayHaveChanged);
    const QString name = LateCard::kName;
    const QStringList steps[] = {
        { QStringLiteral("link"), QStringLiteral("add"), name, QStringLiteral("type"), QStringLiteral("veth"),
            QStringLiteral("peer"), QStringLiteral("name"), LateCard::kWire },
        { QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.204.0.1/24"), QStringLiteral("dev"), name },
        { QStringLiteral("-6"), QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("fd00:204::1/64"),
            QStringLiteral("dev"), name, QStringLiteral("nodad") },
        { QStringLiteral("link"), QStringLiteral("set"), name, QStringLiteral("up") },
        { QStringLiteral("addr"), QStringLiteral("del"), QStringLiteral("10.204.0.1/24"), QStringLiteral("dev"), name },
        { QStringLiteral("-6"), QStringLiteral("addr"), QStringLiteral("del"), QStringLiteral("fd00:204::1/64"),
            QStringLiteral("dev"), name },
        { QStringLiteral("link"), QStringLiteral("set"), name, QStringLiteral("down") },
        { QStringLiteral("link"), QStringLiteral("del"), name },
    };
    const auto cleanUp = qScopeGuard([&] { ip({ QStringLiteral("link"), QStringLiteral("del"), name }); });
    for (const QStringList& step : steps) {
        SCOPED_TRACE(step.join(QLatin1Char(' ')).toStdString());
        told.clear();
        ASSERT_EQ(ip(step), QString());
        EXPECT_TRUE(told.wait(10000));
    }
}

// A card plugged in after the start: the group is joined on it, and WSJT-X sending out of it is heard.
TEST_F(WsjtxGroupTest, AnInterfaceThatComesUpLaterIsJoinedAndItsGroupDatagramsAreTaken)
{
    test::LogCapture log;
    auto udp = start();
    LateCard late;
    ASSERT_EQ(late.plugIn(), QString());
    Instance wsjtx(udp->boundPort());
    ASSERT_TRUE(sendUntil([&] { wsjtx.toGroup(LateCard::interface(), msg::heartbeat()); },
        [&] {
            wsjtx.collect();
            return wsjtx.received.contains(msg::replay());
        }));
    EXPECT_EQ(sorted(udp->joinedInterfaces()), multicastInterfaces());
    EXPECT_TRUE(multicastInterfaces().contains(LateCard::kName));
    EXPECT_EQ(interfacesJoinedTo(QHostAddress(kGroup)), multicastInterfaces());
    EXPECT_TRUE(log.lines().filter(QStringLiteral("ERROR")).isEmpty()) << log.lines().join('\n').toStdString();
    const QStringList joinLines = log.lines()
                                      .filter(QStringLiteral("INFO"))
                                      .filter(QStringLiteral("Joined multicast group %1 on ").arg(kGroup));
    // At the start, then for the card's ends.
    ASSERT_GE(joinLines.size(), 2) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(joinLines[0].contains(LateCard::kName)) << joinLines[0].toStdString();
    QStringList later;
    for (const QString& line : joinLines.mid(1))
        later += line.section(QStringLiteral(" on "), -1).trimmed().split(QStringLiteral(", "));
    EXPECT_EQ(sorted(later), (QStringList { LateCard::kName, LateCard::kWire }));
}

// WSJT-X sending each message through loopback and through a card that came later, from one port: the card's
// address is this computer's, so that is one instance, answered with one Replay, whether the interface
// listens to a group or on every address.
TEST_F(WsjtxGroupTest, CopiesThroughLoopbackAndALaterCardAreOneInstance)
{
    for (const bool throughTheGroup : { true, false }) {
        SCOPED_TRACE(throughTheGroup ? "through the group" : "to the port on every address");
        settings().set(QStringLiteral("WSJTX address"), throughTheGroup ? kGroup : QStringLiteral("0.0.0.0"));
        RecordingShell caseShell;
        WsjtxUDP udp(platform.platform, caseShell, services);
        LateCard late;
        ASSERT_EQ(late.plugIn(), QString());
        const auto through = [&](Instance& instance, const QByteArray& datagram, bool theCard) {
            if (throughTheGroup)
                instance.toGroup(theCard ? LateCard::interface() : loopback(), datagram);
            else if (theCard)
                instance.sendTo(LateCard::kAddress, datagram);
            else
                instance.send(datagram);
        };
        // Once the card's address is read again, a probe sent through it is taken as this computer's.
        Instance probe(udp.boundPort());
        ASSERT_TRUE(sendUntil([&] { through(probe, msg::status(QStringLiteral("probe"), 14076000), true); },
            [&] { return udp.band().contains(QStringLiteral("127.0.0.1_probe")); }));

        Instance wsjtx(udp.boundPort());
        const auto both = [&](const QByteArray& datagram) {
            through(wsjtx, datagram, false);
            through(wsjtx, datagram, true);
        };
        both(msg::heartbeat());
        wsjtx.sendAndSettle();
        both(msg::status(QStringLiteral("WSJT-X"), 14076000));
        wsjtx.sendAndSettle();
        QTest::qWait(100); // a copy that came late would be here now
        wsjtx.collect();
        EXPECT_EQ(wsjtx.received, QList<QByteArray> { msg::replay() });
        EXPECT_TRUE(udp.band().contains(QStringLiteral("127.0.0.1_WSJT-X")));
        EXPECT_FALSE(udp.band().contains(LateCard::kAddress.toString() + QStringLiteral("_WSJT-X")));
        udp.stop();
    }
}

// A card taken down is left, and joined again when it comes back up; a card removed is forgotten without an
// error, and nothing of it stays joined.
TEST_F(WsjtxGroupTest, AnInterfaceThatGoesDownIsLeftAndOneRemovedIsForgotten)
{
    auto udp = start();
    LateCard late;
    ASSERT_EQ(late.plugIn(), QString());
    const auto joinedOnTheCard = [&] { return udp->joinedInterfaces().contains(LateCard::kName); };
    ASSERT_TRUE(QTest::qWaitFor(joinedOnTheCard, 10000));

    test::LogCapture log;
    ASSERT_EQ(late.setUp(false), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !joinedOnTheCard(); }, 10000));
    EXPECT_FALSE(interfacesJoinedTo(QHostAddress(kGroup)).contains(LateCard::kName));
    EXPECT_TRUE(udp->joinedInterfaces().contains(LateCard::kWire)); // still up, though nothing is plugged in
    ASSERT_EQ(late.setUp(true), QString());
    ASSERT_TRUE(QTest::qWaitFor(joinedOnTheCard, 10000));
    EXPECT_EQ(interfacesJoinedTo(QHostAddress(kGroup)), multicastInterfaces());

    ASSERT_EQ(late.unplug(), QString());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList joined = udp->joinedInterfaces();
            return !joined.contains(LateCard::kName) && !joined.contains(LateCard::kWire);
        },
        10000));
    EXPECT_EQ(sorted(udp->joinedInterfaces()), multicastInterfaces());
    EXPECT_EQ(interfacesJoinedTo(QHostAddress(kGroup)), multicastInterfaces());
    EXPECT_TRUE(log.lines().filter(QStringLiteral("ERROR")).isEmpty()) << log.lines().join('\n').toStdString();

    udp->stop();
    EXPECT_TRUE(udp->joinedInterfaces().isEmpty());
    EXPECT_TRUE(interfacesJoinedTo(QHostAddress(kGroup)).isEmpty());
    EXPECT_TRUE(log.lines().filter(QStringLiteral("ERROR")).isEmpty()) << log.lines().join('\n').toStdString();
}

// The socket itself keeps a membership request until it is left, even for an interface that is gone, and a
// socket may hold only so many: a card plugged in and out again and again must not use them up.
TEST_F(WsjtxGroupTest, ACardPluggedInAndOutAgainAndAgainIsJoinedEachTime)
{
    const MembershipLimit limit(static_cast<int>(multicastInterfaces().size()) + 2); // the card's two ends
    if (!limit.set())
        GTEST_SKIP() << "the namespace's membership limit can't be set";
    test::LogCapture log;
    auto udp = start();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        LateCard late;
        ASSERT_EQ(late.plugIn(), QString());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QStringList joined = udp->joinedInterfaces();
                return (joined.contains(LateCard::kName) && joined.contains(LateCard::kWire))
                    || !log.lines().filter(QStringLiteral("ERROR")).isEmpty();
            },
            10000));
        EXPECT_TRUE(log.lines().filter(QStringLiteral("ERROR")).isEmpty()) << log.lines().join('\n').toStdString();
        ASSERT_EQ(late.unplug(), QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !udp->joinedInterfaces().contains(LateCard::kName); }, 10000));
    }
}
