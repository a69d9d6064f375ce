#pragma once
// What the tests of the UDP interface share: a WSJT-X instance on this computer that sends from one socket,
// and a fixture that makes the interface with recording stand-ins.

#include "TestSupport.h"
#include "WsjtxFakes.h"
#include "WsjtxMessageBuilder.h"
#include "wsjtx/SenderAddress.h"
#include "wsjtx/WsjtxUDP.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSet>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace qm::test {

// A WSJT-X instance: one socket (on 127.0.0.1 unless said otherwise) that sends to the interface's port on
// 127.0.0.1, or elsewhere, and collects what comes back.
class UdpPeer {
public:
    explicit UdpPeer(quint16 target, const QHostAddress& from = QHostAddress(QHostAddress::LocalHost), quint16 port = 0)
        : m_target(target)
    {
        EXPECT_TRUE(m_socket.bind(from, port));
        m_socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    }

    void send(const QByteArray& datagram) { sendTo(QHostAddress(QHostAddress::LocalHost), datagram); }
    void sendTo(const QHostAddress& address, const QByteArray& datagram)
    {
        EXPECT_EQ(m_socket.writeDatagram(datagram, address, m_target), datagram.size())
            << m_socket.errorString().toStdString();
    }
    // To a multicast group, out of the interface 'through'.
    void sendToGroup(const QHostAddress& group, const QNetworkInterface& through, const QByteArray& datagram)
    {
        m_socket.setMulticastInterface(through);
        sendTo(group, datagram);
    }

    // Sends 'datagram', then a Heartbeat of an unregistered probe instance to 127.0.0.1, and waits for the
    // probe's Replay: datagrams from one socket arrive in order, so everything before it has been handled.
    // Each probe has an id of its own, so that two in a row are not taken for copies of one datagram.
    void sendAndSettle(const QByteArray& datagram = {})
    {
        if (!datagram.isNull())
            send(datagram);
        const QString probe = QStringLiteral("probe-%1").arg(++m_probes);
        const QByteArray probeReplay = wsjtxmsg::replay(probe);
        m_probesSent.insert(probeReplay);
        send(wsjtxmsg::heartbeat(probe));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                collect();
                return m_probeReplays.removeOne(probeReplay);
            },
            10000));
    }

    void collect()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QByteArray data = m_socket.receiveDatagram().data();
            if (m_probesSent.contains(data))
                m_probeReplays.append(data);
            else
                received.append(data);
        }
    }

    QByteArray address() const { return SenderAddress::fromEndpoint(m_socket.localAddress(), m_socket.localPort()); }
    quint16 port() const { return m_socket.localPort(); }

    QList<QByteArray> received;

private:
    quint16 m_target;
    QUdpSocket m_socket;
    int m_probes = 0;
    QSet<QByteArray> m_probesSent; // the Replays they bring
    QList<QByteArray> m_probeReplays;
};

// The interface on a port the system picks, with settings of its own and recording stand-ins.
class UdpInterfaceTest : public ::testing::Test {
protected:
    UdpInterfaceTest() { settings().set(QStringLiteral("WSJTX port"), 0); }

    Settings& settings() { return *platform.settings; }

    std::unique_ptr<WsjtxUDP> start()
    {
        auto udp = std::make_unique<WsjtxUDP>(platform.platform, shell, services);
        EXPECT_NE(udp->boundPort(), 0);
        return udp;
    }

    TestPlatform platform;
    RecordingShell shell;
    std::shared_ptr<FakeStationServices> services = std::make_shared<FakeStationServices>();
};

} // namespace qm::test
