/*
 * Serves scripted HTTP answers on a loopback port from a thread of its own, so a test may block
 * while its client is served. Server gathers a connection's bytes until the headers end and parses
 * them into a Request; Shared records it and picks the Answer, which is sent at once or after a
 * delay. The test's thread and the server's meet in Shared, under its mutex, while sockets and
 * buffers stay on the server's thread.
 */
#include "HttpStub.h"

#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <mutex>

namespace qm::test {

struct HttpStub::Shared {
    std::mutex mutex;
    QHash<QString, QList<Answer>> scripts;
    Handler handler;
    QList<Request> requests;

    Answer answerFor(const Request& request)
    {
        // The lock is held while the handler runs, so a handler that calls enqueue, setHandler,
        // requests or clearRequests on the same stub would deadlock.
        std::lock_guard lock(mutex);
        requests.append(request);
        if (handler)
            return handler(request);
        auto it = scripts.find(request.path());
        if (it == scripts.end() || it->isEmpty())
            return Answer { 404, "not scripted", "text/plain" };
        // The last answer stays in the script: with A and B queued, three requests get A, B, B.
        return it->size() > 1 ? it->takeFirst() : it->first();
    }
};

class HttpStub::Server : public QTcpServer {
public:
    explicit Server(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
        connect(this, &QTcpServer::newConnection, this, &Server::accept);
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                // Deletion is deferred because this runs inside a signal of the socket itself.
                socket->deleteLater();
            });
        }
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer.append(socket->readAll());
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // The lines are copies. buffer refers into the hash, so it must not be used after the
        // removal below.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        m_buffers.remove(socket);

        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({ line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed() });
        }
        const Answer answer = m_shared->answerFor(request);
        // The client may hang up during a delay, which deletes the socket; the pointer then turns
        // null and nothing is written.
        QPointer<QTcpSocket> guarded(socket);
        const auto send = [guarded, answer] {
            if (!guarded)
                return;
            QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status)
                + " Stub\r\nContent-Type: " + answer.contentType + "\r\nConnection: close\r\n";
            // Without a length, the client learns where the body ends from the connection closing.
            if (answer.announceLength)
                bytes += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            for (const auto& [name, value] : answer.headers)
                bytes += name + ": " + value + "\r\n";
            bytes += "\r\n" + answer.body;
            guarded->write(bytes);
            // Bytes still waiting to be written go out before the connection closes.
            if (!answer.holdOpen)
                guarded->disconnectFromHost();
        };
        if (answer.delayMs > 0)
            QTimer::singleShot(answer.delayMs, socket, send);
        else
            send();
    }

    std::shared_ptr<Shared> m_shared;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

QString HttpStub::Request::path() const
{
    const qsizetype mark = target.indexOf('?');
    return QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
}

QByteArray HttpStub::Request::rawQuery() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

// Splitting comes before decoding, so an encoded separator such as %26 stays inside its value.
// With "&;" as separators, "a=1&b=2;c=3" yields three pairs. The first matching name wins, and a
// name without "=" gives empty text.
QString HttpStub::Request::field(const QString& name, const QString& separators) const
{
    QList<QByteArray> pairs { rawQuery() };
    for (const QChar separator : separators) {
        QList<QByteArray> split;
        for (const QByteArray& part : pairs)
            split += part.split(static_cast<char>(separator.unicode()));
        pairs = split;
    }
    for (const QByteArray& pair : pairs) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        if (QUrl::fromPercentEncoding(key) == name)
            return QUrl::fromPercentEncoding(equals < 0 ? QByteArray() : pair.mid(equals + 1));
    }
    return {};
}

HttpStub::HttpStub()
    : m_shared(std::make_shared<Shared>())
    , m_thread(std::make_unique<QThread>())
{
    // The thread must be running before the blocking call below, which would otherwise wait
    // forever. The server has no parent, since Qt doesn't move an object that has one, and it
    // listens on the thread that will handle its sockets. Port 0 lets the system choose a free
    // port.
    m_thread->start();
    m_server = new Server(m_shared);
    m_server->moveToThread(m_thread.get());
    QMetaObject::invokeMethod(
        m_server,
        [this] {
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

HttpStub::~HttpStub()
{
    // The server is deleted on its own thread while that event loop still runs; quitting first
    // would leave this call waiting. For the same reason the stub must not be destroyed from its
    // own handler.
    QMetaObject::invokeMethod(
        m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

quint16 HttpStub::port() const
{
    return m_port;
}

QString HttpStub::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void HttpStub::enqueue(const QString& path, Answer answer)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->scripts[path].append(std::move(answer));
}

void HttpStub::setHandler(Handler handler)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->handler = std::move(handler);
}

QList<HttpStub::Request> HttpStub::requests() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->requests;
}

void HttpStub::clearRequests()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->requests.clear();
}

} // namespace qm::test
