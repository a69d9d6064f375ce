#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests, running on a thread of its own so that the code
// under test may block on it. Answers are scripted per path: the answers queued for a path are served
// in order and the last one keeps being served; a handler, when set, decides instead. Unscripted
// paths get 404. Every request is recorded. One request per connection.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>

namespace qm::test {

class HttpStub {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // as sent: path and query, still encoded
        QList<std::pair<QByteArray, QByteArray>> headers;
        QString path() const; // decoded path
        QByteArray rawQuery() const; // the encoded query, without "?"
        // The decoded value of a query field, the query split at any of 'separators'; null when absent.
        QString field(const QString& name, const QString& separators = QStringLiteral("&;")) const;
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/xml; charset=utf-8";
        int delayMs = 0; // the answer is sent after this long (the connection stays open meanwhile)
        QList<std::pair<QByteArray, QByteArray>> headers = {}; // further response headers
        bool announceLength = true; // a Content-Length header; without it the body ends with the connection
        bool holdOpen = false; // the connection stays open after the body (until the client closes it)
    };
    using Handler = std::function<Answer(const Request&)>;

    HttpStub();
    ~HttpStub();

    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    void enqueue(const QString& path, Answer answer);
    void enqueue(const QString& path, const QByteArray& body) { enqueue(path, Answer { 200, body }); }
    void setHandler(Handler handler);

    QList<Request> requests() const;
    void clearRequests();

    HttpStub(const HttpStub&) = delete;
    HttpStub& operator=(const HttpStub&) = delete;

private:
    class Server;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
    Server* m_server = nullptr; // lives on m_thread
    quint16 m_port = 0;
};

} // namespace qm::test
