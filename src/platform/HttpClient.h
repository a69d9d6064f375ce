#pragma once
// Synchronous HTTP GET on libcurl for the outside services (call books, update check). The calling
// thread waits for the answer or the failure, so it must be a worker, never the GUI thread. Nothing is
// cached; the status line and headers are not judged, only the body is handed back. Redirects are
// followed, but never from HTTPS to plain HTTP.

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
    };

    static constexpr std::chrono::milliseconds defaultTimeout { 10000 };

    Reply get(const QUrl& url, std::chrono::milliseconds timeout = defaultTimeout) const;
};

} // namespace qm
