#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace qm {

namespace {

// libcurl's global set-up is done once for the process, before the first handle is made.
void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

struct CurlFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

HttpClient::Reply HttpClient::get(const QUrl& url, std::chrono::milliseconds timeout) const
{
    initialiseCurl();
    const std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl)
        return { std::nullopt, QStringLiteral("The network library could not be started.") };

    const QByteArray address = url.toEncoded();
    const bool secure = url.scheme() == QLatin1String("https");
    QByteArray body;
    char errorText[CURL_ERROR_SIZE] = {};
    // Neither we nor a proxy on the way may answer from a cache.
    const std::unique_ptr<curl_slist, ListFree> headers(
        curl_slist_append(curl_slist_append(nullptr, "Cache-Control: no-cache"), "Pragma: no-cache"));

    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    // A redirect must not carry a query (which may hold a password) from HTTPS to plain HTTP.
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // Signals can't be used for time-outs on worker threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Quellmark/" QUELLMARK_VERSION);

    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        const QString text
            = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result));
        return { std::nullopt, text };
    }
    return { body, QString() };
}

} // namespace qm
