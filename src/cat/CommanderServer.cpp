#include "CommanderServer.h"

#include "CatConnection.h"
#include "platform/Dispatch.h"
#include "base/SharedLog.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace qm {

namespace {

// Connections the system holds for the server before it accepts them; a burst of WSJT-X instances
// connecting at once must not be told to try again a second later.
constexpr int kBacklog = 64;
// Connections whose commands can run at once; a further one waits for a thread to come free.
constexpr int kWorkers = 64;

QString describe(const QTcpServer& server)
{
    return server.serverAddress().toString() + QLatin1Char(':') + QString::number(server.serverPort());
}

} // namespace

CommanderServer::CommanderServer(qint64 port, CommandHandler handler, StatusCallback status)
    : m_port(port)
    , m_handler(std::move(handler))
    , m_status(std::move(status))
    , m_workers(QStringLiteral("CAT commands"), kWorkers, 0, WorkerPool::AtQuit::Finish)
    , m_statusText(QStringLiteral("Listening on port ") + QString::number(port))
{
}

CommanderServer::~CommanderServer()
{
    // Every connection has finished by now; a worker may still be leaving its loop.
    m_workers.waitForDone();
}

std::optional<QString> CommanderServer::start()
{
    delete m_listenSocket;
    m_listenSocket = nullptr;
    if (m_port < 0 || m_port > 65535) {
        QM_ERROR(QStringLiteral("ERROR: could not create socket ... (no such port: ") + QString::number(m_port)
            + QLatin1Char(')'));
        return std::nullopt;
    }
    auto* socket = new QTcpServer(this);
    socket->setListenBacklogSize(kBacklog);
    // The loopback address only: a CAT port open to the network would let any host on it key the
    // transmitter and change the frequency.
    if (!socket->listen(QHostAddress::LocalHost, static_cast<quint16>(m_port))) {
        QM_ERROR(QStringLiteral("ERROR: could not create socket ... (") + socket->errorString() + QLatin1Char(')'));
        delete socket;
        return std::nullopt;
    }
    m_listenSocket = socket;
    QM_DEBUG(QStringLiteral("Listen socket ") + describe(*socket));
    connect(socket, &QTcpServer::newConnection, this, &CommanderServer::acceptConnection);
    QM_DEBUG(QStringLiteral("Started running listen socket ") + describe(*socket));
    return describe(*socket);
}

void CommanderServer::stop()
{
    if (!m_listenSocket)
        return;
    // The accepted sockets were taken over by their connections, so deleting the listening socket
    // leaves them open.
    m_listenSocket->close();
    delete m_listenSocket;
    m_listenSocket = nullptr;
}

void CommanderServer::unkeyAll(const QString& reason, std::shared_ptr<void> done)
{
    for (CatConnection* connection : std::as_const(m_openSockets))
        connection->unkey(reason, done);
}

bool CommanderServer::release()
{
    stop();
    m_released = true;
    if (!m_openSockets.isEmpty())
        return false;
    thread()->quit();
    return true;
}

void CommanderServer::acceptConnection()
{
    while (m_listenSocket && m_listenSocket->hasPendingConnections()) {
        QTcpSocket* socket = m_listenSocket->nextPendingConnection();
        auto* connection = new CatConnection(socket, m_handler, m_workers, this);
        QM_DEBUG(QStringLiteral("got new socket: ") + connection->description() + QStringLiteral(" nio=true"));
        setStatus(QStringLiteral("WSJT-X connected to port ") + QString::number(m_port));
        m_openSockets.insert(connection);
        m_openCount = m_openSockets.size();
        connect(connection, &CatConnection::closed, this, &CommanderServer::connectionClosed);
        connect(connection, &CatConnection::transmitFault, this, &CommanderServer::showTransmitFault);
    }
}

void CommanderServer::connectionClosed(CatConnection* connection)
{
    m_openSockets.remove(connection);
    m_openCount = m_openSockets.size();
    connection->deleteLater();
    setStatus(QStringLiteral("Listening on port ") + QString::number(m_port));
    // A replaced server lives only as long as the connections it accepted.
    if (m_released && m_openSockets.isEmpty())
        thread()->quit();
}

void CommanderServer::showTransmitFault(const std::optional<QString>& fault)
{
    if (fault == m_transmitFault)
        return;
    m_transmitFault = fault;
    setStatus(m_statusText);
}

void CommanderServer::setStatus(const QString& text)
{
    m_statusText = text;
    if (!m_status)
        return;
    // While a transmit switch has failed, every text says so, until a switch succeeds.
    const QString shown = m_transmitFault ? text + QStringLiteral(" \u2014 ") + *m_transmitFault : text;
    // Posted from this one thread, so the GUI thread gets the texts in the order they arose.
    Dispatch::main([status = m_status, shown] { status(shown); });
}

} // namespace qm
