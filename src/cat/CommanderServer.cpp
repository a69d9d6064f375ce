#include "CommanderServer.h"

#include "CatConnection.h"
#include "platform/Dispatch.h"
#include "wsjtx/shared/SharedLog.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace qm {

namespace {

constexpr int kBacklog = 5;

QString describe(const QTcpServer& server)
{
    return server.serverAddress().toString() + QLatin1Char(':') + QString::number(server.serverPort());
}

} // namespace

CommanderServer::CommanderServer(qint64 port, CommandHandler handler, StatusCallback status)
    : m_port(port)
    , m_handler(std::move(handler))
    , m_status(std::move(status))
{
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
        auto* connection = new CatConnection(socket, m_handler, this);
        QM_DEBUG(QStringLiteral("got new socket: ") + connection->description() + QStringLiteral(" nio=true"));
        postStatus(QStringLiteral("WSJT-X connected to port ") + QString::number(m_port));
        m_openSockets.insert(connection);
        m_openCount = m_openSockets.size();
        connect(connection, &CatConnection::closed, this, &CommanderServer::connectionClosed);
    }
}

void CommanderServer::connectionClosed(CatConnection* connection)
{
    m_openSockets.remove(connection);
    m_openCount = m_openSockets.size();
    connection->deleteLater();
    postStatus(QStringLiteral("Listening on port ") + QString::number(m_port));
    // A replaced server lives only as long as the connections it accepted.
    if (m_released && m_openSockets.isEmpty())
        thread()->quit();
}

void CommanderServer::postStatus(const QString& text) const
{
    if (!m_status)
        return;
    // Posted from this one thread, so the GUI thread gets the texts in the order they arose.
    Dispatch::main([status = m_status, text] { status(text); });
}

} // namespace qm
