#pragma once
// The update check: the web site's front page names the newest version after a fixed marker; when it
// is later than the running version the operator is offered the download page. The page is fetched on
// a worker with a time-out, and the answer is handled on the GUI thread, so neither launch nor the menu
// action waits for the network. Also the two menu actions that open the web site.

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
    // The newest version the page names: the text between the first marker and the next "</a>";
    // the empty text when the page isn't UTF-8, or either is missing.
    static QString newestVersion(const std::optional<QByteArray>& page);

    UpdateCheck(Settings& settings, QString runningVersion, AlertPresenter& alerts, DesktopOpener& desktop,
        QObject* parent = nullptr);

    // Starts a check and returns at once. 'done' runs on the GUI thread with true when the update
    // alert was shown, whichever button the operator chose. A check asked for while another is on its
    // way joins it: one fetch, one answer (offering a skipped version when either asked for that).
    void checkForNewVersion(bool showAlways, std::function<void(bool shown)> done = {});
    // The menu action: a check that also offers a skipped version, and says so when there is nothing.
    // While it runs, a further press does nothing.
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
        std::vector<std::function<void(bool shown)>> done;
    };

    void answer(const std::optional<QByteArray>& page);
    bool offer(const QString& newest, bool showAlways);

    Settings& m_settings;
    QString m_runningVersion;
    AlertPresenter& m_alerts;
    DesktopOpener& m_desktop;
    std::optional<Pending> m_pending;
};

} // namespace qm
