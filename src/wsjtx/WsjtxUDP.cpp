#include "WsjtxUDP.h"

#include "AppShell.h"
#include "ReplayHold.h"
#include "SenderAddress.h"
#include "StationServices.h"
#include "WsjtxMessage.h"
#include "WsjtxRecords.h"
#include "base/SharedLog.h"
#include "platform/Settings.h"

#include <QNetworkDatagram>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace qm {

namespace {

// Set-up and tear-down lines carry the operation's name as the log has always shown it.
void logAt(LogLevel level, const QString& message, const char* operation, int line)
{
    if (sharedLog().shouldLog(level))
        sharedLog().write(level, message, operation, __FILE__, line);
}

void logError(const QString& message, const char* operation, int line)
{
    logAt(LogLevel::Error, message, operation, line);
}

enum class Membership { Join, Leave };

// Logs what came of joining or leaving 'group' on each interface: every refusal with why, and in one line the
// interfaces where it was done (joins at Info, where the operator looks for them; leaves at Debug).
void logOutcomes(const QList<GroupMembership::Outcome>& outcomes, Membership change, const QString& group,
    const char* operation, int line)
{
    const bool join = change == Membership::Join;
    QStringList done;
    for (const GroupMembership::Outcome& outcome : outcomes) {
        if (outcome.error.isEmpty())
            done.append(outcome.interface);
        else
            logError(QStringLiteral("Can't %1 multicast group %2 on %3: %4")
                         .arg(QLatin1String(join ? "join" : "leave"), group, outcome.interface, outcome.error),
                operation, line);
    }
    if (!done.isEmpty())
        logAt(join ? LogLevel::Info : LogLevel::Debug,
            QStringLiteral("%1 multicast group %2 on %3")
                .arg(QLatin1String(join ? "Joined" : "Left"), group, done.join(QStringLiteral(", "))),
            operation, line);
}

QString clientKey(const QString& host, const QString& id)
{
    return host + QLatin1Char('_') + id;
}

QString endpointText(const QHostAddress& address, quint16 port)
{
    return SenderAddress::endpointText(SenderAddress::fromEndpoint(address, port));
}

// Linux hands a socket bound to every local address the datagrams of every group that any program on this
// computer joined (and of 224.0.0.1, which every host has joined); this keeps it to the group joined on this
// socket. Elsewhere that is how sockets behave anyway.
void takeOnlyJoinedGroups(QUdpSocket& socket)
{
#if defined(IP_MULTICAST_ALL) || defined(IPV6_MULTICAST_ALL)
    const int off = 0;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    const bool v6 = socket.localAddress().protocol() == QAbstractSocket::IPv6Protocol;
    int rc = -1;
#if defined(IP_MULTICAST_ALL)
    if (!v6)
        rc = setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
#endif
#if defined(IPV6_MULTICAST_ALL)
    if (v6)
        rc = setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_ALL, &off, sizeof off);
#endif
    if (rc != 0)
        logError(QStringLiteral("Can't keep the socket to the joined group: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno))),
            "init()", __LINE__);
#else
    Q_UNUSED(socket);
#endif
}

// The system's default buffer holds about 256 datagrams, fewer than one busy FT8 period of several WSJT-X
// instances sends at once; while the GUI thread paints, the rest would be lost.
void enlargeReceiveBuffer(QUdpSocket& socket)
{
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, WsjtxUDP::kReceiveBufferBytes);
    const qlonglong size = socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toLongLong();
    if (size < WsjtxUDP::kReceiveBufferBytes)
        logError(QStringLiteral("The system gives the UDP socket a receive buffer of %1 bytes, not %2 (on Linux "
                                "net.core.rmem_max limits it): a burst of WSJT-X datagrams may be lost")
                     .arg(size)
                     .arg(WsjtxUDP::kReceiveBufferBytes),
            "init()", __LINE__);
}

} // namespace

WsjtxUDP::WsjtxUDP(const Platform& platform, AppShell& shell, std::shared_ptr<const StationServices> services,
    std::shared_ptr<QsoRepeats> qsoRepeats, QObject* parent)
    : WsjtxInterface(platform, shell, std::move(services), std::move(qsoRepeats), parent)
    , m_replayHold(std::make_unique<ReplayHold>())
{
    Settings& settings = *m_platform.settings;
    m_listenAddr = settings.string(QStringLiteral("WSJTX address"));
    m_listenAt = ListenAddress::forSetting(m_listenAddr);
    const qlonglong port = settings.integer(QStringLiteral("WSJTX port"));
    if (port >= 0 && port <= 65535) {
        m_listenPort = static_cast<quint16>(port);
    } else {
        logError(QStringLiteral("\"WSJTX port\" %1 is outside 0 to 65535: not listening for WSJT-X").arg(port),
            "init()", __LINE__);
        m_listening = QStringLiteral("Not listening for WSJT-X: port %1 is outside 0 to 65535").arg(port);
    }
    if (m_listenPort)
        startReceiving();
    wsjtxInfo();
}

WsjtxUDP::~WsjtxUDP()
{
    // QSOs already handed on are still written, but a restart doesn't wait for the logging program.
    Dispatch::global([queue = std::move(m_qsoQueue)]() mutable { queue.reset(); });
}

void WsjtxUDP::startReceiving()
{
    if (!m_listenAt.problem.isEmpty())
        logError(m_listenAt.problem, "init()", __LINE__);
    const QString where = endpointText(m_listenAt.bind, *m_listenPort);
    if (!m_socket.bind(m_listenAt.bind, *m_listenPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        logError(
            QStringLiteral("Can't listen for WSJT-X on %1: %2").arg(where, m_socket.errorString()), "init()", __LINE__);
        m_listening
            = QStringLiteral("Can't listen for WSJT-X on port %1: %2").arg(*m_listenPort).arg(m_socket.errorString());
    }
    if (m_socket.state() != QAbstractSocket::BoundState) {
        logError(QStringLiteral("Can't receive WSJT-X messages: the socket is not bound"), "init()", __LINE__);
        return;
    }
    QM_INFO(QStringLiteral("Listening for WSJT-X on %1").arg(endpointText(m_listenAt.bind, m_socket.localPort())));
    // Watched before the interfaces and addresses are read below, so that no change after that read goes
    // unseen.
    watchNetwork();
    if (m_listenAt.multicast()) {
        takeOnlyJoinedGroups(m_socket);
        joinGroup();
    }
    enlargeReceiveBuffer(m_socket);
    // Bound to every local address, the socket hears WSJT-X on this computer from each of them.
    m_senders = SenderIdentity::ofThisComputer();
    connect(&m_socket, &QUdpSocket::readyRead, this, &WsjtxUDP::readPendingDatagrams);
    m_listening = QStringLiteral("Listening for WSJT-X on port %1").arg(m_socket.localPort());
}

void WsjtxUDP::joinGroup()
{
    const QString group = m_listenAt.group.toString();
    logOutcomes(m_membership.join(m_socket.socketDescriptor(), m_listenAt.group, GroupMembership::present()),
        Membership::Join, group, "init()", __LINE__);
    if (m_membership.joined().isEmpty())
        logError(QStringLiteral("Multicast group %1 is joined on no interface: only datagrams sent to the port "
                                "itself arrive")
                     .arg(group),
            "init()", __LINE__);
}

void WsjtxUDP::leaveGroup()
{
    const QString group = m_listenAt.group.toString();
    if (m_socket.state() != QAbstractSocket::BoundState) {
        logError(
            QStringLiteral("Can't leave multicast group %1: the socket is not bound").arg(group), "stop()", __LINE__);
        return;
    }
    logOutcomes(m_membership.leave(), Membership::Leave, group, "stop()", __LINE__);
}

void WsjtxUDP::watchNetwork()
{
    m_networkChanges = std::make_unique<NetworkChanges>();
    connect(m_networkChanges.get(), &NetworkChanges::mayHaveChanged, this, &WsjtxUDP::followNetwork);
}

void WsjtxUDP::followNetwork()
{
    // An address that came later is this computer's as much as those there at the start.
    m_senders = SenderIdentity::ofThisComputer();
    if (m_listenAt.multicast())
        followGroup();
}

void WsjtxUDP::followGroup()
{
    const QString group = m_listenAt.group.toString();
    const GroupMembership::Followed followed = m_membership.follow(GroupMembership::present());
    if (!followed.forgotten.isEmpty())
        QM_DEBUG(QStringLiteral("Multicast group %1 went with the interfaces gone: %2")
                     .arg(group, followed.forgotten.join(QStringLiteral(", "))));
    logOutcomes(followed.leaves, Membership::Leave, group, "followNetwork()", __LINE__);
    logOutcomes(followed.joins, Membership::Join, group, "followNetwork()", __LINE__);
}

void WsjtxUDP::stop()
{
    disconnect(&m_socket, &QUdpSocket::readyRead, this, &WsjtxUDP::readPendingDatagrams);
    m_networkChanges.reset();
    // Only a group was joined; a unicast address has nothing to leave.
    if (m_listenAt.multicast())
        leaveGroup();
    m_socket.close();
    m_stopped = true;
    m_listening.reset();
    m_band.clear();
    m_replayHold->clear();
    m_copies.clear();
    m_intake->retire();
    wsjtxInfo();
}

void WsjtxUDP::forgetHeard()
{
    m_band.clear();
    m_replayHold->clear();
    m_copies.clear();
    m_qsoRepeats->clear();
    renewIntake();
    wsjtxInfo();
}

void WsjtxUDP::readPendingDatagrams()
{
    // A bounded batch, then back to the event loop: under a flood the GUI thread still paints and merges the
    // workers' answers between batches, and the rest waits in the socket's receive buffer.
    for (int n = 0; n < kDatagramsPerBatch && !m_stopped; ++n) {
        // After a readyRead the socket notifies again only once it has been read from. The continuation below
        // may have emptied the queue before a readyRead already on its way came in, so the first read is made
        // even then, and with a size: a read without one gives up on an empty queue before it counts, and the
        // socket would stay silent for good.
        if (n > 0 && !m_socket.hasPendingDatagrams())
            break;
        const qint64 size = m_socket.pendingDatagramSize();
        const QNetworkDatagram datagram = m_socket.receiveDatagram(size >= 0 ? size : kLargestDatagram);
        if (!datagram.isValid())
            break;
        receiveDatagram(datagram.data(),
            SenderAddress::fromEndpoint(datagram.senderAddress(), static_cast<quint16>(datagram.senderPort())));
    }
    // The socket's notifier calls again for what is left; this call makes sure of it without waiting for a
    // further datagram.
    if (!m_stopped && m_socket.hasPendingDatagrams())
        QMetaObject::invokeMethod(this, &WsjtxUDP::readPendingDatagrams, Qt::QueuedConnection);
}

void WsjtxUDP::send(const QByteArray& datagram, const QByteArray& address)
{
    // A closed socket would bind itself anew to send; a stopped interface answers nobody.
    if (m_stopped)
        return;
    const auto endpoint = SenderAddress::toEndpoint(address);
    if (!endpoint)
        return;
    // Nobody waits for the send: a datagram the system can't send is dropped.
    m_socket.writeDatagram(datagram, endpoint->address, endpoint->port);
}

void WsjtxUDP::reply(qint64 row)
{
    const CqList& list = cqList();
    if (row < 0 || row >= list.size())
        return;
    const QVariantMap& record = list.at(static_cast<int>(row));
    const QVariant host = record.value(QStringLiteral("wsjtxHost"));
    if (host.typeId() != QMetaType::QByteArray)
        return;
    send(replyDatagram(replyFromRecord(record)), host.toByteArray());
}

void WsjtxUDP::replay(const QString& id, const QByteArray& address)
{
    send(replayDatagram(id), address);
}

void WsjtxUDP::receiveDatagram(const QByteArray& datagram, const QByteArray& address)
{
    const QByteArray sender = m_senders.of(address);
    const QString host = SenderAddress::hostText(sender);
    WsjtxReader reader(datagram);
    const MessageHeader header = readHeader(reader);
    if (header.magic != Wsjtx::kMagic) {
        QM_DEBUG("Invalid message format");
        return;
    }
    if (m_copies.isCopy(sender, datagram, DatagramCopies::Clock::now())) {
        QM_DEBUG(QStringLiteral("A copy of the message before it, from %1: dropped")
                     .arg(SenderAddress::endpointText(address)));
        return;
    }
    if (header.schema > Wsjtx::kSchema)
        QM_ERROR("Unrecognized message schema"); // read with the schema-2 layout all the same
    if (header.type > Wsjtx::kLastType)
        return;

    switch (static_cast<MessageType>(header.type)) {
    case MessageType::Heartbeat: {
        const IdMessage heartbeat = readIdMessage(reader);
        // Until an instance has sent its Status, every Heartbeat asks it for its decodes again.
        const QString key = clientKey(host, heartbeat.id);
        if (!m_band.contains(key)) {
            replay(heartbeat.id, address);
            m_replayHold->replaySent(key, ReplayHold::Clock::now());
        }
        break;
    }
    case MessageType::Status: {
        const StatusMessage status = readStatus(reader);
        const QString key = clientKey(host, status.id);
        const QString band = getBand(status.dialFrequency);
        m_band.insert(key, band);
        wsjtxInfo();
        // The decodes the Replay brought ahead of this Status count as having come after it.
        const QList<ReplayHold::Held> held = m_replayHold->release(key, ReplayHold::Clock::now());
        if (!held.isEmpty())
            QM_DEBUG(
                QStringLiteral("%1 decodes of %2 that came before its status are taken").arg(held.size()).arg(key));
        for (const ReplayHold::Held& decode : held)
            takeDecode(decode.decode, decode.sender, band);
        break;
    }
    case MessageType::Decode: {
        const DecodeMessage decode = readDecode(reader);
        const QString key = clientKey(host, decode.id);
        const auto band = m_band.constFind(key);
        // Decodes count only from instances that have sent a Status; those a Replay asked for wait for it.
        if (band == m_band.cend())
            m_replayHold->hold(key, { decode, address }, ReplayHold::Clock::now());
        else
            takeDecode(decode, address, *band);
        break;
    }
    case MessageType::Clear: {
        const IdMessage clear = readIdMessage(reader);
        m_replayHold->drop(clientKey(host, clear.id));
        removeCQsFromClient(clear.id, address);
        break;
    }
    case MessageType::Reply:
        readReply(reader);
        break;
    case MessageType::QsoLogged: {
        const QsoLoggedMessage logged = readQsoLogged(reader);
        if (!m_platform.settings->boolean(QStringLiteral("Log QSOs")))
            return;
        const QsoRepeats::Key key = QsoRepeats::of(logged);
        if (m_qsoRepeats->isRepeat(key))
            return;
        // Whatever became of the QSO is told to the operator. A QSO that didn't reach the log is forgotten
        // first, so that WSJT-X's next report of it (a copy, or the operator's second try) is written.
        m_qsoQueue->async(
            [services = m_services, shell = &m_shell, repeats = m_qsoRepeats, key, qso = qsoRecordFromLogged(logged)] {
                const std::optional<QString> failure = services->logQSO(qso);
                if (failure)
                    repeats->writeFailed(key);
                shell->qsoHandedOn(qso, failure);
            });
        break;
    }
    case MessageType::Close: {
        const IdMessage close = readIdMessage(reader);
        m_band.remove(clientKey(host, close.id));
        m_replayHold->drop(clientKey(host, close.id));
        wsjtxInfo();
        removeCQsFromClient(close.id, address);
        break;
    }
    case MessageType::Replay:
        readIdMessage(reader);
        break;
    }
}

void WsjtxUDP::takeDecode(const DecodeMessage& decode, const QByteArray& address, const QString& band)
{
    if (isCqCall(decode.message)) {
        const QVariantMap record = cqRecordFromDecode(decode, address, band);
        QM_VERBOSE(QStringLiteral("Object = ") + describeRecord(record));
        m_intake->take(record);
    }
    m_intake->checkOwnCall(decode.message);
}

void WsjtxUDP::wsjtxInfo()
{
    const auto n = m_band.size();
    if (n == 0)
        m_shell.setWsjtxInfo(m_listening);
    else if (n == 1)
        m_shell.setWsjtxInfo(QStringLiteral("Got status from 1 WSJT-X instance"));
    else
        m_shell.setWsjtxInfo(QStringLiteral("Got status from %1 WSJT-X instances").arg(n));
}

void WsjtxUDP::removeCQsFromClient(const QString& id, const QByteArray& client)
{
    // A record may have come through another interface than the Clear or Close: the sender is the same.
    const QByteArray sender = m_senders.of(client);
    m_intake->cqList().removeIf([&](const QVariantMap& record) {
        const QVariant recordId = record.value(QStringLiteral("id"));
        const QVariant host = record.value(QStringLiteral("wsjtxHost"));
        return recordId.typeId() == QMetaType::QString && recordId.toString() == id
            && host.typeId() == QMetaType::QByteArray && m_senders.of(host.toByteArray()) == sender;
    });
}

} // namespace qm
