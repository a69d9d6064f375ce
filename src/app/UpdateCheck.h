#pragma once
// The update check: the web site's front page names the newest version after a fixed marker; when it
// is later than the running version the operator is offered the download page. The page is fetched on
// a worker with a time-out, and the answer is handled on the GUI thread, so neither launch nor the menu
// action waits for the network. A check that can't tell (no connection, an HTTP error, a page naming no
// version) is logged; asked for by the operator, it also says so. Also the two menu actions that open
// the web site. A page that the desktop can't open (no browser) is logged, and the operator is told.

#include "platform/HttpClient.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

class AlertPresenter;
class DesktopOpener;
class Settings;

class UpdateCheck final : public QObject {
    Q_OBJECT

public:
    // The web site: $QUELLMARK_WEBSITE_URL when set, else the build's address.
    static QUrl websiteUrl();
    static QUrl downloadUrl();
    // What a fetch of the front page tells: the newest version, the text between the first marker and
    // the next "</a>"; or, when it names none, why, in words for the operator.
    struct Newest {
        std::optional<QString> version;
        QString problem;
    };
    static Newest newestVersion(const HttpClient::Reply& reply);

    UpdateCheck(Settings& settings, QString runningVersion, AlertPresenter& alerts, DesktopOpener& desktop,
        QObject* parent = nullptr);

    // 'shown': the update alert was shown, whichever button the operator chose. 'problem': why the check
    // could not tell, when it couldn't.
    using Done = std::function<void(bool shown, const std::optional<QString>& problem)>;

    // Starts a check and returns at once. 'done' runs on the GUI thread with its answer. A check asked for
    // while another is on its way joins it: one fetch, one answer (offering a skipped version when either
    // asked for that).
    void checkForNewVersion(bool showAlways, Done done = {});
    // The menu action: a check that also offers a skipped version, and says so when there is nothing or
    // when it could not check. While it runs, a further press does nothing.
    void checkForUpdate();
    // A check that the operator asked for is on its way.
    bool isCheckingOnDemand() const { return m_pending && m_pending->onDemand; }
    void goToWebPage();
    void colorPanel();

Q_SIGNALS:
    // A check has been answered (tests and wiring aid).
    void checked(bool shown);
    // A check that the operator asked for started (true) or its page has arrived (false).
    void onDemandCheckChanged(bool running);

private:
    // The check on its way and everything that waits for its answer.
    struct Pending {
        bool showAlways = false;
        bool onDemand = false;
        std::vector<Done> done;
    };

    void answer(const HttpClient::Reply& reply);
    bool offer(const QString& newest, bool showAlways);
    // The one way to a web page: the menu actions and the offer's Download.
    void openWebPage(const QUrl& url);
    void pageNotOpened(const QUrl& url, const QString& why);

    Settings& m_settings;
    QString m_runningVersion;
    AlertPresenter& m_alerts;
    DesktopOpener& m_desktop;
    std::optional<Pending> m_pending;
};

} // namespace qm
