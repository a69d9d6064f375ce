#pragma once
// Synchronous HTTP GET on libcurl for the outside services (call books, update check). The calling
// thread waits for the answer or the failure, so it must be a worker, never the GUI thread. Nothing is
// cached; the status and headers are not judged: the body is handed back with the status, whatever it
// is. Redirects are followed, but never from HTTPS to plain HTTP.
//
// A request made by work of a pool ends as soon as that work is cancelled (Dispatch::stopToken()).

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace qm {

class HttpClient {
public:
    struct Reply {
        std::optional<QByteArray> body; // none when the transport failed
        QString error; // the transport's description of the failure; never holds the URL
        bool cancelled = false; // the work that asked was cancelled: no body, and nothing worth a log line
        long status = 0; // the HTTP status of the last answer (after redirects); 0 when none came
    };

    static constexpr std::chrono::milliseconds defaultTimeout { 10000 };

    // With 'maxBody', an answer whose body would grow beyond that many bytes is refused: the transfer stops
    // there and the reply is a failure.
    Reply get(const QUrl& url, std::chrono::milliseconds timeout = defaultTimeout,
        std::optional<qint64> maxBody = std::nullopt) const;
};

} // namespace qm
