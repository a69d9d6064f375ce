#include "CatConnection.h"

#include "CommandBlock.h"
#include "FieldParser.h"
#include "wsjtx/shared/SharedLog.h"

#include <QTcpSocket>

namespace qm {

namespace {

// The largest block one read takes. WSJT-X's commands are a few dozen bytes and it waits for each reply;
// the bound keeps a block of tags that all announce "the rest of the text" from growing quadratically.
constexpr qint64 kBlockSize = 4096;

} // namespace

CatConnection::CatConnection(QTcpSocket* socket, CommandHandler handler, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_handler(std::move(handler))
    , m_description(socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort()))
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &CatConnection::handleIncomingData);
    connect(m_socket, &QTcpSocket::disconnected, this, &CatConnection::endOfStream);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &CatConnection::endOfStream);
    // A peer that has already gone, or sent before the signals were connected, is served all the same.
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &CatConnection::catchUp, Qt::QueuedConnection);
}

void CatConnection::catchUp()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        handleIncomingData();
    else
        endOfStream();
}

void CatConnection::handleIncomingData()
{
    // A command may run an event loop of its own (an AppleScript run); further data of this connection
    // waits for the loop below instead of starting a second one.
    if (m_reading || m_closed)
        return;
    m_reading = true;
    while (!m_closed && m_socket->bytesAvailable() > 0) {
        const QByteArray block = m_socket->read(kBlockSize);
        if (block.isEmpty())
            break;
        handleBlock(block);
    }
    m_reading = false;
    if (m_endPending)
        closeConnection();
}

void CatConnection::handleBlock(QByteArrayView block)
{
    const std::optional<QString> text = blockText(block);
    if (!text) {
        QM_VERBOSE(QStringLiteral("read string: Could not process block ")
            + QString::asprintf("%p", static_cast<const void*>(block.data())));
        return;
    }
    QM_VERBOSE(QStringLiteral("read string: ") + *text);
    for (const CatCommand& command : collectCommands(parseParameters(*text))) {
        const QString reply = m_handler(command);
        QM_VERBOSE(QStringLiteral("Response: ") + reply);
        if (m_closed)
            return;
        if (!reply.isEmpty()) {
            m_socket->write(reply.toUtf8());
            // Out now, not when the thread next returns to its loop: the next command may be a long
            // AppleScript run, and WSJT-X waits for this reply.
            m_socket->flush();
        }
    }
}

void CatConnection::endOfStream()
{
    if (m_closed)
        return;
    if (m_reading) {
        m_endPending = true;
        return;
    }
    // What the peer sent before it closed is still served.
    handleIncomingData();
    if (!m_closed)
        closeConnection();
}

void CatConnection::closeConnection()
{
    if (m_closed)
        return;
    m_closed = true;
    m_endPending = false;
    QM_ERROR(QStringLiteral("EOF ") + m_description + QStringLiteral(" (err=")
        + QString::number(static_cast<int>(m_socket->error())) + QLatin1Char(')'));
    m_socket->close();
    Q_EMIT closed(this);
}

} // namespace qm
