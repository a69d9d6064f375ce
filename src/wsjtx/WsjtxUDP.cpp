#include "WsjtxUDP.h"

#include "AppShell.h"
#include "ReplayHold.h"
#include "SenderAddress.h"
#include "StationServices.h"
#include "WsjtxMessage.h"
#include "WsjtxRecords.h"
#include "platform/Settings.h"
#include "wsjtx/shared/SharedLog.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>

namespace qm {

namespace {

// WSJT-X sends multicast on the loopback interface unless told otherwise; joining there also keeps this
// program off every other network.
QNetworkInterface loopbackInterface()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& candidate : interfaces)
        if (candidate.flags().testFlag(QNetworkInterface::IsLoopBack))
            return candidate;
    return {};
}

// Set-up and tear-down errors carry the operation's name as the log has always shown it.
void logError(const QString& message, const char* operation, int line)
{
    if (sharedLog().shouldLog(LogLevel::Error))
        sharedLog().write(LogLevel::Error, message, operation, __FILE__, line);
}

QString clientKey(const QString& host, const QString& id)
{
    return host + QLatin1Char('_') + id;
}

} // namespace

WsjtxUDP::WsjtxUDP(
    const Platform& platform, AppShell& shell, std::shared_ptr<const StationServices> services, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_shell(shell)
    , m_services(std::move(services))
    , m_replayHold(std::make_unique<ReplayHold>())
{
    Settings& settings = *m_platform.settings;
    m_listenAddr = settings.string(QStringLiteral("WSJTX address"));
    const qlonglong port = settings.integer(QStringLiteral("WSJTX port"));
    if (port >= 0 && port <= 65535)
        m_listenPort = static_cast<quint16>(port);
    m_intake = std::make_shared<CqIntake>(settings, m_shell, m_services);
    if (m_listenPort)
        startReceiving();
}

WsjtxUDP::~WsjtxUDP()
{
    // Answers of worker tasks still running find the intake gone and are dropped.
    m_intake->retire();
    // QSOs already handed on are still written, but a restart doesn't wait for the logging program.
    Dispatch::global([queue = std::move(m_qsoQueue)]() mutable { queue.reset(); });
}

void WsjtxUDP::startReceiving()
{
    if (!m_socket.bind(QHostAddress::AnyIPv4, *m_listenPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        logError(QStringLiteral("Can't bind UDP port %1: %2").arg(*m_listenPort).arg(m_socket.errorString()), "init()",
            __LINE__);

    const QString group = m_listenAddr.value_or(QString());
    const QHostAddress groupAddress(group);
    if (m_socket.state() != QAbstractSocket::BoundState)
        logError(
            QStringLiteral("Can't join multicast group %1: the socket is not bound").arg(group), "init()", __LINE__);
    else if (!groupAddress.isMulticast())
        logError(QStringLiteral("Can't join multicast group \"%1\": not a multicast address").arg(group), "init()",
            __LINE__);
    else if (!m_socket.joinMulticastGroup(groupAddress, loopbackInterface()))
        logError(
            QStringLiteral("Can't join multicast group %1: %2").arg(group, m_socket.errorString()), "init()", __LINE__);

    if (m_socket.state() != QAbstractSocket::BoundState) {
        logError(QStringLiteral("Can't receive WSJT-X messages: the socket is not bound"), "init()", __LINE__);
        return;
    }
    connect(&m_socket, &QUdpSocket::readyRead, this, &WsjtxUDP::readPendingDatagrams);
}

void WsjtxUDP::stop()
{
    disconnect(&m_socket, &QUdpSocket::readyRead, this, &WsjtxUDP::readPendingDatagrams);
    const QString group = m_listenAddr.value_or(QString());
    if (m_socket.state() != QAbstractSocket::BoundState)
        logError(
            QStringLiteral("Can't leave multicast group %1: the socket is not bound").arg(group), "stop()", __LINE__);
    else if (!m_socket.leaveMulticastGroup(QHostAddress(group), loopbackInterface()))
        logError(QStringLiteral("Can't leave multicast group %1: %2").arg(group, m_socket.errorString()), "stop()",
            __LINE__);
    m_socket.close();
    m_stopped = true;
    m_band.clear();
    m_replayHold->clear();
    m_intake->retire();
    wsjtxInfo();
}

void WsjtxUDP::readPendingDatagrams()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            break;
        receiveDatagram(datagram.data(),
            SenderAddress::fromEndpoint(datagram.senderAddress(), static_cast<quint16>(datagram.senderPort())));
    }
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
    const QString host = SenderAddress::hostText(address);
    WsjtxReader reader(datagram);
    const MessageHeader header = readHeader(reader);
    if (header.magic != Wsjtx::kMagic) {
        QM_DEBUG("Invalid message format");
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
        m_qsoQueue->async([services = m_services, qso = qsoRecordFromLogged(logged)] { services->logQSO(qso); });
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
        m_shell.setWsjtxInfo(std::nullopt);
    else if (n == 1)
        m_shell.setWsjtxInfo(QStringLiteral("Got status from 1 WSJT-X instance"));
    else
        m_shell.setWsjtxInfo(QStringLiteral("Got status from %1 WSJT-X instances").arg(n));
}

void WsjtxUDP::removeCQsFromClient(const QString& id, const QByteArray& client)
{
    m_intake->cqList().removeIf([&](const QVariantMap& record) {
        const QVariant recordId = record.value(QStringLiteral("id"));
        const QVariant host = record.value(QStringLiteral("wsjtxHost"));
        return recordId.typeId() == QMetaType::QString && recordId.toString() == id
            && host.typeId() == QMetaType::QByteArray && host.toByteArray() == client;
    });
    m_shell.reloadTable();
}

} // namespace qm
