#include "CatConnection.h"

#include "CommandRunner.h"
#include "base/SharedLog.h"

#include <QTcpSocket>

namespace qm {

namespace {

// What the socket itself holds unread; beyond it the peer waits, as TCP makes it.
constexpr qint64 kSocketBuffer = 256 * 1024;

} // namespace

CatConnection::CatConnection(QTcpSocket* socket, CommandHandler handler, WorkerPool& workers, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_description(socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort()))
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketBuffer);
    CommandRunner::Outputs outputs;
    outputs.reply = [this](const QString& reply) { queueReply(reply); };
    outputs.transmitFault
        = [this](const std::optional<QString>& fault) { post([this, fault] { Q_EMIT transmitFault(fault); }); };
    outputs.resumeReading = [this] { post([this] { readAvailable(); }); };
    outputs.finished = [this] { post([this] { Q_EMIT closed(this); }); };
    m_runner = std::make_shared<CommandRunner>(
        workers, std::move(handler), m_description, m_socket->socketDescriptor(), std::move(outputs));

    connect(m_socket, &QTcpSocket::readyRead, this, &CatConnection::readAvailable);
    connect(m_socket, &QTcpSocket::disconnected, this, &CatConnection::endOfStream);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &CatConnection::endOfStream);
    // A peer that has already gone, or sent before the signals were connected, is served all the same.
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &CatConnection::catchUp, Qt::QueuedConnection);
}

CatConnection::~CatConnection() = default;

void CatConnection::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void CatConnection::catchUp()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        readAvailable();
    else
        endOfStream();
}

void CatConnection::readAvailable()
{
    if (m_ended || !m_runner->acceptsInput())
        return;
    // Everything that has come so far, as one block.
    m_runner->append(m_socket->readAll());
}

void CatConnection::queueReply(const QString& reply)
{
    bool flushPending = false;
    {
        std::lock_guard lock(m_outgoingMutex);
        flushPending = !m_outgoing.isEmpty();
        m_outgoing += reply.toUtf8();
    }
    // One write for whatever replies have gathered by the time this thread gets to it.
    if (!flushPending)
        post([this] { writeReplies(); });
}

void CatConnection::writeReplies()
{
    QByteArray replies;
    {
        std::lock_guard lock(m_outgoingMutex);
        replies = std::exchange(m_outgoing, QByteArray());
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(replies);
    // Out now: WSJT-X waits for a reply before it sends more.
    m_socket->flush();
}

void CatConnection::unkey(const QString& reason, std::shared_ptr<void> done)
{
    m_runner->unkey(reason, std::move(done));
}

void CatConnection::endOfStream()
{
    if (m_ended)
        return;
    m_ended = true;
    const QAbstractSocket::SocketError error = m_socket->error();
    // What the peer sent before it went is still carried out, however much it is.
    m_runner->append(m_socket->readAll());
    QM_ERROR(QStringLiteral("EOF ") + m_description + QStringLiteral(" (err=")
        + QString::number(static_cast<int>(error)) + QLatin1Char(')'));
    const QString reason = error == QAbstractSocket::RemoteHostClosedError
        ? QStringLiteral("the connection closed")
        : QStringLiteral("the connection ended (") + m_socket->errorString() + QLatin1Char(')');
    m_socket->close();
    m_runner->end(reason);
}

} // namespace qm
