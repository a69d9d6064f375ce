#pragma once
// The client of the QRZ and HamQTH XML call-book services. The setting "Call Book" chooses the
// service at every call (1 QRZ, 2 HamQTH, anything else none). It logs in with the account kept in
// the keychain, keeps the login key, and answers a call sign's name, state, zones, IOTA reference,
// locator and eQSL/LoTW marks.
//
// Requests are synchronous (up to 10 s each) on the calling thread, so lookups belong on workers;
// several may run at once, and they share one login: while one logs in (the first lookups, or a renewal
// after the service refused the key) the others wait for its key instead of logging in too. Constructed
// on the GUI thread, it leaves the first login to the first lookup instead of blocking the GUI. An answer
// larger than answerLimit is refused unread. No URL, password or login key ever reaches the log.

#include "lookup/CallBookAnswer.h"
#include "platform/HttpClient.h"
#include "platform/Platform.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace qm {

class CallBook {
public:
    // No call-book answer is near this size; a larger one is refused before it is parsed.
    static constexpr qint64 answerLimit = 1 << 20;

    // Logs in at once to the chosen service (on a worker thread; see above).
    explicit CallBook(const Platform& platform);
    CallBook(const Platform& platform, std::chrono::milliseconds timeout);

    // The call-book data of a call sign (texts under "Name", "State", "CQ", "ITU", "IOTA", "Grid",
    // "eQSL", "LoTW", as far as the service knows them), or none when no service is chosen or it
    // gives no usable answer.
    std::optional<QVariantMap> lookup(const QString& call);

    void loginQRZ();
    void loginHamQTH();
    std::optional<QVariantMap> lookupQRZ(const QString& call);
    std::optional<QVariantMap> lookupHamQTH(const QString& call);

    std::optional<QString> session() const;
    std::optional<QString> error() const;

    // Where the services are reached: build constants, or $QUELLMARK_QRZ_URL / $QUELLMARK_HAMQTH_URL.
    static QString baseUrl(CallBookService service);

private:
    qlonglong chosenService() const;
    void login(CallBookService service);
    // The key to use after 'rejected' (none: no key yet) failed: a newer one when another lookup has logged
    // in meanwhile, else the key of one login, shared with every lookup that asks while it runs.
    std::optional<QString> sharedLogin(CallBookService service, const std::optional<QString>& rejected);
    std::optional<QVariantMap> lookupAt(CallBookService service, const QString& call);
    std::optional<CallBookAnswer> sendRequest(const QUrl& url, CallBookService service) const;
    static QUrl loginUrl(CallBookService service, const QString& user, const QString& password);
    static QUrl lookupUrl(CallBookService service, const QString& session, const QString& call);

    void setSession(std::optional<QString> session);
    void setError(std::optional<QString> error);

    Platform m_platform;
    HttpClient m_http;
    std::chrono::milliseconds m_timeout;
    mutable std::mutex m_mutex; // guards the three below, never held across a request
    std::optional<QString> m_session;
    std::optional<QString> m_error;
    bool m_loggingIn = false;
    std::condition_variable_any m_loginDone;
};

} // namespace qm
