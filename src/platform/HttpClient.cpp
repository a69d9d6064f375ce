#include "platform/HttpClient.h"

#include "platform/Dispatch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stop_token>

namespace qm {

namespace {

// libcurl's global set-up is done once for the process, before the first handle is made.
void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body as it arrives, refused once it grows beyond its limit.
struct Body {
    QByteArray bytes;
    std::optional<qint64> limit;
    bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<Body*>(target);
    const auto length = static_cast<qint64>(size * count);
    if (body->limit && body->bytes.size() + length > *body->limit) {
        body->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    body->bytes.append(data, static_cast<qsizetype>(length));
    return size * count;
}

struct CurlFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiFree {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// How long one wait for the connection may last before the cancellation is looked at again (a wake-up
// from the canceller usually comes first).
constexpr int kPollMs = 100;

} // namespace

HttpClient::Reply HttpClient::get(
    const QUrl& url, std::chrono::milliseconds timeout, std::optional<qint64> maxBody) const
{
    initialiseCurl();
    const std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    const std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
    if (!curl || !multi)
        return { std::nullopt, QStringLiteral("The network library could not be started.") };

    const QByteArray address = url.toEncoded();
    const bool secure = url.scheme() == QLatin1String("https");
    Body body { {}, maxBody };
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
    // An answer that announces its size is refused before a byte of it is read.
    if (maxBody)
        curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*maxBody));
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Quellmark/" QUELLMARK_VERSION);

    // The transfer runs in the multi interface so that the wait can be woken and left when the work that
    // asked is cancelled (the program ends).
    curl_multi_add_handle(multi.get(), curl.get());
    const std::stop_token stop = Dispatch::stopToken();
    CURLcode result = CURLE_OK;
    bool cancelled = false;
    {
        const std::stop_callback wake(stop, [handle = multi.get()] { curl_multi_wakeup(handle); });
        int running = 1;
        while (running) {
            if (stop.stop_requested()) {
                cancelled = true;
                break;
            }
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (running)
                curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
        }
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), curl.get());

    if (cancelled)
        return { std::nullopt, QStringLiteral("The request was cancelled."), true };
    if (body.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return { std::nullopt,
            QStringLiteral("The answer is larger than %1 bytes and was refused.").arg(maxBody.value_or(0)) };
    if (result != CURLE_OK) {
        const QString text
            = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result));
        return { std::nullopt, text };
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return { body.bytes, QString(), false, status };
}

} // namespace qm
