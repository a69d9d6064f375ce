/*
 * Fetches the web site's page on a network worker, cuts the newest version out of it and, back on
 * the GUI thread, offers that version if it is newer than the running one. Requests made during a
 * fetch join m_pending, so one reply answers them all. Fetches and browser calls may outlast this
 * object, so their callbacks hold a QPointer and test it before use.
 */
#include "UpdateCheck.h"

#include "AlertPresenter.h"
#include "DesktopOpener.h"
#include "VersionOrder.h"
#include "base/SharedLog.h"
#include "platform/Dispatch.h"
#include "platform/HttpClient.h"
#include "platform/Settings.h"

#include <QPointer>
#include <QStringDecoder>

namespace qm {

namespace {

constexpr char builtInWebsite[] = "https://www.quellmark.org";
const QString marker = QStringLiteral("id=\"wpfb-file-link-1\">Quellmark ");
const QString skipKey = QStringLiteral("Skip version");

// The order must match the button titles passed in offer(), whose result is compared with these
// values.
enum UpdateButton { Download, Later, Skip };

} // namespace

QUrl UpdateCheck::websiteUrl()
{
    QString address = qEnvironmentVariable("QUELLMARK_WEBSITE_URL");
    if (address.isEmpty())
        address = QString::fromLatin1(builtInWebsite);
    // downloadUrl() appends "/downloads", so a slash left here would be doubled.
    while (address.endsWith(u'/'))
        address.chop(1);
    return QUrl(address);
}

QUrl UpdateCheck::downloadUrl()
{
    return QUrl(websiteUrl().toString() + QStringLiteral("/downloads"));
}

UpdateCheck::Newest UpdateCheck::newestVersion(const HttpClient::Reply& reply)
{
    if (!reply.body)
        return { std::nullopt, QStringLiteral("The web site can't be reached (%1).").arg(reply.error) };
    // Status 0 is let through, leaving such a reply to be judged by its body alone.
    if (reply.status != 0 && (reply.status < 200 || reply.status > 299))
        return { std::nullopt, QStringLiteral("The web site answered with HTTP status %1.").arg(reply.status) };
    // A decoder object is used because it reports invalid bytes, where QString::fromUtf8 would
    // silently replace them.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*reply.body);
    if (decoder.hasError())
        return { std::nullopt, QStringLiteral("The web site's page isn't UTF-8 text.") };
    // The version is what stands between the first marker and the next "</a>": "…Quellmark
    // 2.1</a>" gives "2.1". A missing marker and a missing end tag both leave 'end' at -1; 'start'
    // means nothing without a marker and isn't used then.
    const qsizetype at = text.indexOf(marker);
    const qsizetype start = at + marker.size();
    const qsizetype end = at < 0 ? -1 : text.indexOf(QStringLiteral("</a>"), start);
    if (end < 0)
        return { std::nullopt, QStringLiteral("The web site's page names no version.") };
    return { text.mid(start, end - start), QString() };
}

UpdateCheck::UpdateCheck(
    Settings& settings, QString runningVersion, AlertPresenter& alerts, DesktopOpener& desktop, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_runningVersion(std::move(runningVersion))
    , m_alerts(alerts)
    , m_desktop(desktop)
{
}

void UpdateCheck::checkForNewVersion(bool showAlways, Done done)
{
    // Must be read before emplace(), after which m_pending holds a value either way.
    const bool onItsWay = m_pending.has_value();
    if (!onItsWay)
        m_pending.emplace();
    // A joining request can only turn this on, so a quiet check never hides the answer from one
    // that asked to see it.
    m_pending->showAlways = m_pending->showAlways || showAlways;
    if (done)
        m_pending->done.push_back(std::move(done));
    if (onItsWay)
        return;
    // Only the GUI thread follows the pointer; the worker merely carries it back.
    QPointer<UpdateCheck> self(this);
    const QUrl url = websiteUrl();
    Dispatch::network([self, url] {
        const HttpClient::Reply reply = HttpClient().get(url, HttpClient::defaultTimeout);
        Dispatch::main([self, reply] {
            if (self)
                self->answer(reply);
        });
    });
}

void UpdateCheck::answer(const HttpClient::Reply& reply)
{
    if (!m_pending)
        return;
    // Emptied before any alert or callback runs: a check started from one of them then begins a
    // new fetch instead of adding to the list being walked below.
    Pending pending = std::move(*m_pending);
    m_pending.reset();
    if (pending.onDemand)
        Q_EMIT onDemandCheckChanged(false);
    QPointer<UpdateCheck> self(this);
    const Newest newest = newestVersion(reply);
    std::optional<QString> problem;
    if (!newest.version) {
        problem = newest.problem;
        QM_ERROR(QStringLiteral("Can't check for updates: ") + newest.problem);
    }
    const bool shown = newest.version && offer(*newest.version, pending.showAlways);
    // The alerts run their own event loops, during which the check may have gone away.
    for (const auto& done : pending.done) {
        if (!self)
            return;
        done(shown, problem);
    }
    if (self)
        Q_EMIT checked(shown);
}

bool UpdateCheck::offer(const QString& newest, bool showAlways)
{
    const QString skipped = m_settings.string(skipKey).value_or(QString());
    if (!VersionOrder::isBefore(m_runningVersion, newest))
        return false;
    // Only an exact match is held back: with 2.0 running and 2.1 skipped, 2.1 stays quiet unless
    // showAlways is set, while 2.2 is offered.
    if (newest == skipped && !showAlways)
        return false;
    const int choice = m_alerts.runInformational(QStringLiteral("Quellmark ") + newest + QStringLiteral(" available"),
        QStringLiteral("You have Quellmark ") + m_runningVersion,
        { QStringLiteral("Download"), QStringLiteral("Later"), QStringLiteral("Skip") });
    if (choice == Download)
        openWebPage(downloadUrl());
    else if (choice == Skip)
        m_settings.set(skipKey, newest);
    return true;
}

void UpdateCheck::checkForUpdate()
{
    if (isCheckingOnDemand())
        return;
    // When the offer was shown, it was itself the answer, so no further alert follows. The plain
    // 'this' relies on answer() testing its pointer before each callback.
    checkForNewVersion(true, [this](bool shown, const std::optional<QString>& problem) {
        const QString running = QStringLiteral("You have Quellmark ") + m_runningVersion;
        if (problem)
            m_alerts.runInformational(
                QStringLiteral("Can't check for updates"), *problem + QStringLiteral("\n\n") + running, {});
        else if (!shown)
            m_alerts.runInformational(QStringLiteral("No updates available"), running, {});
    });
    // m_pending is filled by now, whether this request started the fetch or joined one, and the
    // reply can't empty it first because it is handled on this same thread.
    m_pending->onDemand = true;
    Q_EMIT onDemandCheckChanged(true);
}

void UpdateCheck::goToWebPage()
{
    openWebPage(websiteUrl());
}

void UpdateCheck::colorPanel()
{
    openWebPage(websiteUrl());
}

void UpdateCheck::openWebPage(const QUrl& url)
{
    QPointer<UpdateCheck> self(this);
    // The URL is captured as well, so that a failure can show the address for the operator to open
    // by hand.
    m_desktop.openUrl(url, [self, url](const QString& why) {
        if (self)
            self->pageNotOpened(url, why);
    });
}

void UpdateCheck::pageNotOpened(const QUrl& url, const QString& why)
{
    const QString address = url.toDisplayString();
    QM_ERROR(QStringLiteral("Can't open %1 in a browser: %2").arg(address, why));
    // Otherwise the action would seem to do nothing.
    m_alerts.runInformational(
        QStringLiteral("Can't open the web page"), why + QStringLiteral("\n\nThe page is %1").arg(address), {});
}

} // namespace qm
