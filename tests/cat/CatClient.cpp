/*
 * Wraps a QTcpSocket in blocking calls, so that a plain thread without an event loop can act as
 * the server's peer. The constructor connects, send() and receive() wait for the socket to make
 * progress, and close() or reset() ends the connection in an orderly or an abrupt way.
 */
#include "CatClient.h"

#include <QHostAddress>
#include <QTcpServer>

#include <sys/socket.h>

namespace qm::test {

namespace {
constexpr int kPatienceMs = 20000;
}

quint16 freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe gives the port up again when it goes out of scope.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray commandText(const QString& name, const QString& parameters)
{
    return (QStringLiteral("<command:%1>%2<parameters:%3>%4")
                .arg(name.size())
                .arg(name)
                .arg(parameters.size())
                .arg(parameters))
        .toUtf8();
}

CatClient::CatClient(quint16 port)
    : m_socket(std::make_unique<QTcpSocket>())
{
    m_socket->connectToHost(QHostAddress::LocalHost, port);
    m_socket->waitForConnected(kPatienceMs);
}

bool CatClient::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void CatClient::send(const QByteArray& bytes)
{
    m_socket->write(bytes);
    m_socket->waitForBytesWritten(kPatienceMs);
}

QByteArray CatClient::receive(qsizetype size)
{
    QByteArray got;
    while (got.size() < size) {
        // Bytes already buffered are taken first: waitForReadyRead() waits for new data and could
        // time out with the answer at hand.
        if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(kPatienceMs))
            break;
        got += m_socket->read(size - got.size());
    }
    return got;
}

void CatClient::close()
{
    m_socket->disconnectFromHost();
    // disconnectFromHost() may finish at once, and then there is nothing left to wait for.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->waitForDisconnected(kPatienceMs);
}

void CatClient::reset()
{
    // No lingering: closing sends a reset instead of a FIN.
    const linger abortive { 1, 0 };
    // Has to come before abort(), which closes the descriptor the option is set on.
    setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    m_socket->abort();
}

} // namespace qm::test
