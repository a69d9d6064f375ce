/*
 * Turns a call sign into station data by way of a login key that the threads using the object
 * share. A lookup takes the key from sharedLogin, which logs in only when no usable key is stored,
 * sends its request and lets CallBookAnswer read the reply. An error in the reply leads to one
 * renewal of the key and one more request. The mutex is released while a request runs, so login
 * can store its results through setSession and setError, which lock it themselves.
 */
#include "lookup/CallBook.h"

#include "platform/Dispatch.h"
#include "platform/Keychain.h"
#include "platform/Settings.h"
#include "base/SharedLog.h"

#include <QCoreApplication>
#include <QThread>

namespace qm {

namespace {

const QString qrzPath = QStringLiteral("/xml/1.33/");
const QString hamqthPath = QStringLiteral("/xml.php");

QString versionText()
{
    return QStringLiteral(QUELLMARK_VERSION);
}

QByteArray encoded(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}

bool onGuiThread()
{
    // Without an application object there is no GUI thread to block, so the answer is false.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QUrl fromParts(const QString& base, const QString& path, const QByteArray& query)
{
    // The query arrives percent-encoded, so the URL is built from encoded bytes. In strict mode a
    // malformed base, such as one set in the environment, gives an invalid URL instead of a
    // silently repaired one.
    return QUrl::fromEncoded(base.toUtf8() + path.toUtf8() + '?' + query, QUrl::StrictMode);
}

} // namespace

CallBook::CallBook(const Platform& platform)
    : CallBook(platform, HttpClient::defaultTimeout)
{
}

CallBook::CallBook(const Platform& platform, std::chrono::milliseconds timeout)
    : m_platform(platform)
    , m_timeout(timeout)
{
    // The GUI thread must not wait for a service; the first lookup, on a worker, logs in instead.
    if (onGuiThread())
        return;
    switch (chosenService()) {
    case 1:
        loginQRZ();
        break;
    case 2:
        loginHamQTH();
        break;
    default:
        break;
    }
}

qlonglong CallBook::chosenService() const
{
    return m_platform.settings ? m_platform.settings->integer(QStringLiteral("Call Book")) : 0;
}

std::optional<QVariantMap> CallBook::lookup(const QString& call)
{
    switch (chosenService()) {
    case 1:
        return lookupQRZ(call);
    case 2:
        return lookupHamQTH(call);
    default:
        return std::nullopt;
    }
}

void CallBook::loginQRZ()
{
    // Naming the stored key as the rejected one makes sharedLogin fetch a new key instead of
    // returning this one at once.
    sharedLogin(CallBookService::QRZ, session());
}
void CallBook::loginHamQTH()
{
    sharedLogin(CallBookService::HamQTH, session());
}
std::optional<QVariantMap> CallBook::lookupQRZ(const QString& call)
{
    return lookupAt(CallBookService::QRZ, call);
}
std::optional<QVariantMap> CallBook::lookupHamQTH(const QString& call)
{
    return lookupAt(CallBookService::HamQTH, call);
}

std::optional<QString> CallBook::session() const
{
    // The copy is made under the lock, since another thread may replace the key at any moment.
    std::lock_guard lock(m_mutex);
    return m_session;
}

std::optional<QString> CallBook::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void CallBook::setSession(std::optional<QString> session)
{
    std::lock_guard lock(m_mutex);
    m_session = std::move(session);
}

void CallBook::setError(std::optional<QString> error)
{
    std::lock_guard lock(m_mutex);
    m_error = std::move(error);
}

QString CallBook::baseUrl(CallBookService service)
{
    const bool qrz = service == CallBookService::QRZ;
    QString base = qEnvironmentVariable(qrz ? "QUELLMARK_QRZ_URL" : "QUELLMARK_HAMQTH_URL");
    if (base.isEmpty())
        base = qrz ? QStringLiteral("https://xmldata.qrz.com") : QStringLiteral("https://www.hamqth.com");
    // Both service paths begin with a slash, so a base ending in "//" loses both of its own here.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Every value is percent-encoded, so that separators in a user name or password arrive unchanged.
QUrl CallBook::loginUrl(CallBookService service, const QString& user, const QString& password)
{
    if (service == CallBookService::QRZ) {
        return fromParts(baseUrl(service), qrzPath,
            "username=" + encoded(user) + ";password=" + encoded(password) + ";agent=Quellmark"
                + encoded(versionText()));
    }
    return fromParts(baseUrl(service), hamqthPath, "u=" + encoded(user) + "&p=" + encoded(password));
}

QUrl CallBook::lookupUrl(CallBookService service, const QString& session, const QString& call)
{
    if (service == CallBookService::QRZ)
        return fromParts(baseUrl(service), qrzPath, "s=" + encoded(session) + ";callsign=" + encoded(call));
    return fromParts(baseUrl(service), hamqthPath,
        "id=" + encoded(session) + "&callsign=" + encoded(call) + "&prg=Quellmark" + encoded(versionText()));
}

void CallBook::login(CallBookService service)
{
    if (!m_platform.keychain)
        return;
    const QStringList accounts = m_platform.keychain->accounts();
    if (accounts.isEmpty())
        return;
    const QString user = accounts.last();
    const std::optional<QString> password = m_platform.keychain->password(user);
    if (!password)
        return;

    const auto answer = sendRequest(loginUrl(service, user, *password), service);
    if (!answer)
        return;
    // A reply without a usable key clears the stored one, whereas a login that got no reply has
    // already returned and leaves key and error as they were. Storing an absent error likewise
    // clears that of an earlier login.
    setSession(answer->sessionKey());
    const std::optional<QString> error = answer->errorText();
    setError(error);
    if (error)
        QM_DEBUG(*error);
}

std::optional<QString> CallBook::sharedLogin(CallBookService service, const std::optional<QString>& rejected)
{
    std::unique_lock lock(m_mutex);
    // With key B stored, a lookup whose older key A was refused gets B without a login, and one
    // that was refused B goes on to renew it. When 'rejected' is absent, any stored key will do.
    if (m_session && m_session != rejected)
        return m_session;
    if (m_loggingIn) {
        // The program's end cancels the wait with the login it waits for.
        m_loginDone.wait(lock, Dispatch::stopToken(), [this] { return !m_loggingIn; });
        // A lookup that waited starts no login of its own if the other one failed; it gets
        // whatever is stored by then, possibly nothing.
        return m_session;
    }
    // The flag is set before the mutex is released, so no second thread can start a login in
    // between. The mutex must be free during login, because setSession locks it and a std::mutex
    // cannot be locked twice by one thread.
    m_loggingIn = true;
    lock.unlock();
    login(service);
    lock.lock();
    m_loggingIn = false;
    m_loginDone.notify_all();
    return m_session;
}

std::optional<QVariantMap> CallBook::lookupAt(CallBookService service, const QString& call)
{
    // No key has been refused yet, so a stored one is used without a new login.
    std::optional<QString> key = sharedLogin(service, std::nullopt);
    if (!key)
        return std::nullopt;

    const auto answer = sendRequest(lookupUrl(service, *key, call), service);
    if (!answer)
        return std::nullopt;
    // A QRZ reply without a usable key clears the stored one, so the next lookup logs in first. A
    // HamQTH key stays in use until a reply reports an error.
    if (!answer->reportsError()) {
        // Every error-free QRZ answer carries the key to use next.
        if (service == CallBookService::QRZ)
            setSession(answer->sessionKey());
        return answer->station();
    }

    // The key may have expired: one new login (shared with the lookups that failed alike) and one retry.
    key = sharedLogin(service, key);
    if (!key)
        return std::nullopt;
    const auto retry = sendRequest(lookupUrl(service, *key, call), service);
    if (!retry)
        return std::nullopt;
    if (service == CallBookService::QRZ) {
        // A key element with empty text passes this test: the stored key is then cleared, but the
        // station is still returned.
        if (!retry->hasKeyElement()) {
            setSession(std::nullopt);
            return std::nullopt;
        }
        setSession(retry->sessionKey());
    }
    // No third request follows, and a reply without a station element gives an empty map.
    return retry->station();
}

std::optional<CallBookAnswer> CallBook::sendRequest(const QUrl& url, CallBookService service) const
{
    const HttpClient::Reply reply = m_http.get(url, m_timeout, answerLimit);
    if (!reply.body) {
        // A cancelled request is kept out of the error log; the caller gets no answer either way.
        if (!reply.error.isEmpty() && !reply.cancelled)
            QM_ERROR(reply.error);
        return std::nullopt;
    }
    QDomDocument document;
    QString description;
    int line = 0;
    int column = 0;
    if (!document.setContent(*reply.body, &description, &line, &column)) {
        QM_DEBUG(QStringLiteral("description: %1\ninfo: {line = %2; column = %3;}")
                     .arg(description.isEmpty() ? QStringLiteral("(none)") : description)
                     .arg(line)
                     .arg(column));
        return std::nullopt;
    }
    return CallBookAnswer(std::move(document), service);
}

} // namespace qm
