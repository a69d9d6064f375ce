/*
 * Tests how versions are ordered, how a version is read out of the web site's page, and what a
 * check for a newer one does with its answer. The fixture runs an HTTP server on this machine,
 * names its address in QUELLMARK_WEBSITE_URL and gives the check an alert presenter and a desktop
 * that record what they are asked to do. A check returns at once and emits checked later, from the
 * event loop, so a QSignalSpy has to be in place before the check starts. Buttons are chosen
 * beforehand through alerts.answers, and what was shown, opened, logged or stored is read
 * afterwards.
 */
#include "app/UpdateCheck.h"
#include "HttpStub.h"
#include "PrefFakes.h"
#include "TestSupport.h"
#include "app/VersionOrder.h"
#include "base/RegisteredDefaults.h"
#include "platform/Settings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// ---- the order of versions ----

struct OrderCase {
    const char* a;
    const char* b;
    // The exact result of compare(a, b): -1, 0 or 1. The table tests for equality, so another
    // negative number in place of -1 would fail.
    int expected;
};

TEST(VersionOrder, Table)
{
    // In "1.9" against "1.10" the first components are equal and 9 is below 10, hence -1, where a
    // comparison by text would put "1.10" first. In "1.x" against "1.10" one component isn't a
    // number, so "x" and "10" are compared as texts and "x" comes later, hence 1.
    const OrderCase cases[] = {
        { "1.2", "1.3", -1 }, { "1.3", "1.3", 0 }, { "1.9", "1.10", -1 }, // by number, not by text
        { "1.10", "1.9", 1 }, { "1.01", "1.1", 0 }, { "2.0", "10.0", -1 },
        { "1.2", "1.2.1", -1 }, // running out of components first
        { "1.2.0", "1.2", 1 }, { "", "0", -1 }, // the empty text before every other
        { "", "", 0 }, { "1.3 ", "1.3", 1 }, // a trailing space makes a text component
        { "1.3", "1.3 ", -1 }, { "2.0b", "2.0a", 1 }, { "1.x", "1.10", 1 }, // number against text: as texts
        { "99999999999999999999", "100000000000000000000", -1 }, // beyond 64 bits
    };
    for (const OrderCase& c : cases) {
        const QString a = QString::fromLatin1(c.a), b = QString::fromLatin1(c.b);
        EXPECT_EQ(VersionOrder::compare(a, b), c.expected) << c.a << " vs " << c.b;
        // Swapping the two sides must turn the sign round. Rows that expect 0 pass both ways,
        // since -0 is 0.
        EXPECT_EQ(VersionOrder::compare(b, a), -c.expected) << c.b << " vs " << c.a;
    }
}

// ---- the front page ----

QByteArray pageNaming(const QByteArray& version)
{
    // The version goes between the marker and "</a>" exactly as given, so a case such as "1.3 "
    // keeps its trailing space on the page.
    return "<html><body><p>News</p><a class=\"dl\" href=\"/downloads/q.dmg\" id=\"wpfb-file-link-1\">Quellmark "
        + version + "</a></body></html>";
}

TEST(UpdateCheckPage, NewestVersionFromThePage)
{
    // The text that has to stand directly before the version. Rows that build on it alone show
    // that the rest of the page's markup doesn't matter.
    const QByteArray marker = "id=\"wpfb-file-link-1\">Quellmark ";
    const QString noVersion = QStringLiteral("The web site's page names no version.");
    // An empty version and no version are different results: a marker followed at once by "</a>"
    // gives an optional that holds an empty text and no problem, while std::nullopt comes with a
    // sentence that says why.
    const struct {
        QByteArray page;
        std::optional<QString> version;
        QString problem;
    } cases[] = {
        { pageNaming("1.3"), QStringLiteral("1.3"), {} },
        { marker + "2.0</a> and " + marker + "3.0</a>", QStringLiteral("2.0"), {} }, // the first marker counts
        { marker + " 1.4 beta </a>", QStringLiteral(" 1.4 beta "), {} }, // whole and untrimmed
        { marker + "</a>", QString(), {} }, // an empty version, which nothing sorts before
        { marker + "1.4", std::nullopt, noVersion }, // no "</a>" after the marker
        { "</a>" + marker + "1.4</A>", std::nullopt, noVersion },
        { QByteArray("id=\"wpfb-file-link-1\">quellmark 1.4</a>"), std::nullopt, noVersion }, // the marker is exact
        { QByteArray("<html>no version here</html>"), std::nullopt, noVersion },
        { QByteArray(), std::nullopt, noVersion },
        { marker
                + "1.\xff"
                  "5</a>",
            std::nullopt, QStringLiteral("The web site's page isn't UTF-8 text.") },
    };
    for (const auto& c : cases) {
        // The reply is a complete one with status 200, so whatever problem comes back is due to
        // the page's bytes alone.
        const UpdateCheck::Newest newest = UpdateCheck::newestVersion({ c.page, {}, false, 200 });
        EXPECT_EQ(newest.version, c.version) << c.page.toStdString();
        EXPECT_EQ(newest.problem, c.problem) << c.page.toStdString();
    }
}

// A fetch that brought no page, or an answer that isn't one, names no version and says why.
TEST(UpdateCheckPage, AFailedFetchSaysWhy)
{
    // The pages with status 500 and 404 name version 9.9 in perfect form. The status therefore has
    // to be looked at before the page, or an error page could pass for an offer.
    const struct {
        HttpClient::Reply reply;
        QString problem;
    } cases[] = {
        { { std::nullopt, QStringLiteral("Couldn't connect to server") },
            QStringLiteral("The web site can't be reached (Couldn't connect to server).") },
        { { pageNaming("9.9"), {}, false, 500 }, QStringLiteral("The web site answered with HTTP status 500.") },
        { { pageNaming("9.9"), {}, false, 404 }, QStringLiteral("The web site answered with HTTP status 404.") },
    };
    for (const auto& c : cases) {
        const UpdateCheck::Newest newest = UpdateCheck::newestVersion(c.reply);
        EXPECT_FALSE(newest.version) << c.problem.toStdString();
        EXPECT_EQ(newest.problem, c.problem);
    }
}

// ---- checks against a local web site ----

class UpdateCheckTest : public ::testing::Test {
protected:
    // The body runs after every member below has been built, so tp can be used here although it is
    // declared further down.
    UpdateCheckTest() { tp.settings->registerDefaults(registeredDefaults()); }

    // Builds a check for a program of the given version on the fixture's own settings, alerts and
    // desktop, which is where the tests then look for its effects. Tests that need several
    // versions call it again.
    std::unique_ptr<UpdateCheck> make(const QString& running)
    {
        return std::make_unique<UpdateCheck>(*tp.settings, running, alerts, desktop);
    }
    // Starts the check and waits for its answer.
    static bool run(UpdateCheck& check, bool showAlways)
    {
        // Connected before the check starts, so that no signal can be missed.
        QSignalSpy answered(&check, &UpdateCheck::checked);
        check.checkForNewVersion(showAlways);
        // No event loop has run since the call, so a signal counted here would have been emitted
        // inside checkForNewVersion, which would mean that the caller had been held up until the
        // page arrived.
        EXPECT_EQ(answered.count(), 0) << "the check never waits for the page";
        EXPECT_TRUE(answered.wait(20000));
        // True needs exactly one signal carrying true, which is what the tests expect when a
        // version was offered. A second signal makes the result false, even if both carried true.
        return answered.count() == 1 && answered.at(0).at(0).toBool();
    }
    // The menu's way to start a check. The signal's value isn't returned, because the tests of
    // this way look at the alerts, which must appear even when nothing is offered.
    static void onDemand(UpdateCheck& check)
    {
        QSignalSpy answered(&check, &UpdateCheck::checked);
        check.checkForUpdate();
        EXPECT_TRUE(answered.wait(20000));
    }
    void servePage(const QByteArray& version) { serve(pageNaming(version)); }
    // The front page from now on (the stub answers on a thread of its own).
    void serve(const QByteArray& page)
    {
        // The handler reads the page on the stub's thread, so replacing the body needs the same
        // mutex.
        std::lock_guard lock(m_page->mutex);
        m_page->body = page;
    }

    // What the stub answers with. It is shared between the test, which changes it between
    // requests, and the handler, which reads it for each request to "/".
    struct Page {
        std::mutex mutex;
        QByteArray body;
        // Milliseconds by which the stub holds its answer back. Tests raise it to act while a
        // check is still on its way.
        int delayMs = 0;
        int status = 200;
    };
    // Shared, because the handler keeps a copy of the pointer: the page lives as long as the
    // handler may still be called, however the fixture's members are destroyed.
    std::shared_ptr<Page> m_page = std::make_shared<Page>();
    HttpStub stub;
    // A member whose initializer installs the handler. Members are initialized in the order of
    // their declaration, so this happens after m_page and stub exist and before site makes the
    // address known. Moving it above either of those two would use an object that isn't built yet.
    bool handled = [this] {
        stub.setHandler([page = m_page](const HttpStub::Request& request) {
            std::lock_guard lock(page->mutex);
            // Any path but "/" gets a 404, so a check that asked for another page would fail
            // instead of finding a version by chance.
            if (request.path() != QStringLiteral("/"))
                return HttpStub::Answer { 404, {} };
            // The delay is handed over with the answer and not slept here, so the handler doesn't
            // hold the mutex for that time and the test can go on changing the page.
            return HttpStub::Answer { page->status, page->body, "text/html; charset=utf-8", page->delayMs };
        });
        return true;
    }();
    // Has to come after stub, whose address it needs. Without it UpdateCheck would use the address
    // that was built in, and the tests would leave this machine.
    EnvOverride site { "QUELLMARK_WEBSITE_URL", stub.baseUrl().toUtf8() };
    TestPlatform tp;
    RecordingAlertPresenter alerts;
    RecordingDesktop desktop;
};

TEST_F(UpdateCheckTest, ANewerVersionIsOfferedAndEachButtonDoesItsPart)
{
    servePage("1.3");
    auto check = make(QStringLiteral("1.2"));

    // An answer is the index of a button in the order checked below: 0 is Download, 1 Later, 2
    // Skip, and -1 means that the alert was closed without a button.
    alerts.answers = { 0 }; // Download
    EXPECT_TRUE(run(*check, false));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Quellmark 1.3 available"));
    EXPECT_EQ(alerts.shown[0].informative, QStringLiteral("You have Quellmark 1.2"));
    // The order is part of the contract, since the answer comes back as an index into this list.
    EXPECT_EQ(alerts.shown[0].buttons,
        (QStringList { QStringLiteral("Download"), QStringLiteral("Later"), QStringLiteral("Skip") }));
    // Download opens the site's downloads page, not the href of the link on the front page, which
    // is /downloads/q.dmg here.
    EXPECT_EQ(desktop.opened, QList<QUrl> { QUrl(stub.baseUrl() + QStringLiteral("/downloads")) });
    EXPECT_EQ(stub.requests().constLast().method, "GET");
    EXPECT_EQ(stub.requests().constLast().path(), QStringLiteral("/"));

    alerts.answers = { 1 }; // Later
    EXPECT_TRUE(run(*check, false));
    // Still the one page that Download opened: the list isn't cleared between the four checks.
    EXPECT_EQ(desktop.opened.size(), 1);
    // Asks whether a value was stored at all, which reading the text wouldn't tell apart from an
    // empty one.
    EXPECT_FALSE(tp.settings->isStored(QStringLiteral("Skip version")));

    alerts.answers = { -1 }; // closed without a choice: like Later
    EXPECT_TRUE(run(*check, false));
    EXPECT_EQ(desktop.opened.size(), 1);
    EXPECT_FALSE(tp.settings->isStored(QStringLiteral("Skip version")));

    alerts.answers = { 2 }; // Skip
    EXPECT_TRUE(run(*check, false));
    // Skip stores the version that was offered, 1.3, not the running 1.2. The check still answers
    // true, because the offer was made.
    EXPECT_EQ(tp.settings->string(QStringLiteral("Skip version")), QStringLiteral("1.3"));
    EXPECT_EQ(desktop.opened.size(), 1);
}

TEST_F(UpdateCheckTest, ASkippedVersionIsOfferedOnlyOnDemandUntilANewerOneAppears)
{
    tp.settings->set(QStringLiteral("Skip version"), QStringLiteral("1.3"));
    servePage("1.3");
    auto check = make(QStringLiteral("1.2"));
    // All answers are Later, so that no button changes the stored version in the middle of the
    // test.
    alerts.answers = { 1, 1, 1 };
    // 1.3 is newer than 1.2 but equals the skipped version, so the quiet check answers false and
    // shows nothing.
    EXPECT_FALSE(run(*check, false));
    EXPECT_TRUE(alerts.shown.empty());

    // An operator who asks gets the offer in spite of the skipped version.
    onDemand(*check);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Quellmark 1.3 available"));

    // 1.4 isn't the version that was skipped, so the quiet check offers again without anything
    // having been reset.
    servePage("1.4");
    EXPECT_TRUE(run(*check, false));
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1].message, QStringLiteral("Quellmark 1.4 available"));
}

struct OfferCase {
    const char* running;
    QByteArray page;
    bool offered;
};

TEST_F(UpdateCheckTest, WhatIsOfferedAtLaunch)
{
    const QByteArray marker = "id=\"wpfb-file-link-1\">Quellmark ";
    // The rows with two markers show that the first one decides: 1.1 followed by 1.3 offers
    // nothing to a running 1.2. In the last row "</a>" is missing, so the page names no version
    // and the launch stays quiet.
    const OfferCase cases[] = {
        { "1.9", pageNaming("1.10"), true },
        { "1.10", pageNaming("1.9"), false },
        { "1.2", pageNaming("1.2"), false },
        { "1.2", pageNaming("1.1"), false },
        { "1.3", pageNaming("1.3 "), true }, // a different text, and later by the order
        { "1.2", marker + "1.3</a>" + marker + "1.1</a>", true },
        { "1.2", marker + "1.1</a>" + marker + "1.3</a>", false },
        { "1.2", marker + "1.3", false },
    };
    auto check = make(QString());
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.running + std::string(" / ") + c.page.toStdString());
        check = make(QString::fromLatin1(c.running));
        alerts.shown.clear();
        // Later has no lasting effect. Skip would store a version and Download would open a page,
        // and both would reach into the rows that follow.
        alerts.answers = { 1 };
        serve(c.page);
        EXPECT_EQ(run(*check, false), c.offered);
        EXPECT_EQ(alerts.shown.size(), c.offered ? 1u : 0u);
    }
}

TEST_F(UpdateCheckTest, OnDemandWithNothingNewSaysSo)
{
    // Equal versions compare as 0, and an offer needs a later one.
    servePage("1.2");
    auto check = make(QStringLiteral("1.2"));
    onDemand(*check);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("No updates available"));
    EXPECT_EQ(alerts.shown[0].informative, QStringLiteral("You have Quellmark 1.2"));
    EXPECT_TRUE(alerts.shown[0].buttons.isEmpty());
}

// A check that could not tell (no connection, an HTTP error, a page naming no version) is logged; at
// launch nothing else happens, and the menu action says that it could not check, and why.
TEST_F(UpdateCheckTest, ACheckThatCouldNotCheckIsLoggedAndOnDemandSaysSo)
{
    // A port that was free a moment ago: the server takes one that the system picks, and closes it
    // at the end of the block, so a connection to it is refused.
    quint16 closedPort = 0;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        closedPort = server.serverPort();
    }
    HttpStub failing;
    // The body names a version far above 1.2, so a check that ignored the status would show an
    // offer and fail the test.
    failing.setHandler([](const HttpStub::Request&) { return HttpStub::Answer { 500, pageNaming("9.9") }; });
    const struct {
        const char* name;
        QByteArray site;
        QByteArray page;
        // The start of the reason, not all of it. For the closed port the text in the parentheses
        // comes from the network library and may differ between systems, so the row stops at "(".
        QString why;
    } cases[] = {
        { "closed port", "http://127.0.0.1:" + QByteArray::number(closedPort), {},
            QStringLiteral("The web site can't be reached (") },
        { "HTTP 500", failing.baseUrl().toUtf8(), {}, QStringLiteral("The web site answered with HTTP status 500.") },
        { "no version on the page", stub.baseUrl().toUtf8(), "<html>Welcome</html>",
            QStringLiteral("The web site's page names no version.") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the place of the fixture's address for this row. It has to be set before the
        // checks below are started.
        EnvOverride where("QUELLMARK_WEBSITE_URL", c.site);
        serve(c.page);
        alerts.shown.clear();
        LogCapture log;
        auto check = make(QStringLiteral("1.2"));
        EXPECT_FALSE(run(*check, false));
        EXPECT_TRUE(alerts.shown.empty());
        // The quiet check leaves its reason in the log alone, the one trace of a failure at
        // launch.
        EXPECT_TRUE(log.contains(QStringLiteral("Can't check for updates: ") + c.why));

        onDemand(*check);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Can't check for updates"));
        // The alert gives the reason first and the running version on a line of its own at the
        // end.
        EXPECT_TRUE(alerts.shown[0].informative.startsWith(c.why)) << alerts.shown[0].informative.toStdString();
        EXPECT_TRUE(alerts.shown[0].informative.endsWith(QStringLiteral("\nYou have Quellmark 1.2")));
        EXPECT_TRUE(alerts.shown[0].buttons.isEmpty());
    }
}

// Requests made while a check is on its way join it: one HTTP request, one signal and one alert
// come out of up to three calls.
TEST_F(UpdateCheckTest, OneCheckAndOneAnswerHoweverOftenItIsAskedFor)
{
    struct Case {
        const char* name;
        bool launchFirst; // the launch's quiet check is still on its way when the operator asks
        QByteArray version;
        QString message;
        int status = 200;
    };
    // In the fourth row 1.3 is the skipped version, so the launch's check alone would stay silent.
    // The click that joins it turns it into a check on demand, which offers 1.3 all the same.
    const Case cases[] = {
        { "two clicks, nothing new", false, "1.2", QStringLiteral("No updates available") },
        { "two clicks, a newer one", false, "1.3", QStringLiteral("Quellmark 1.3 available") },
        { "launch, then two clicks", true, "1.2", QStringLiteral("No updates available") },
        { "launch and clicks, a skipped one", true, "1.3", QStringLiteral("Quellmark 1.3 available") },
        { "launch and clicks, the site fails", true, "1.3", QStringLiteral("Can't check for updates"), 500 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tp.settings->set(QStringLiteral("Skip version"), QStringLiteral("1.3"));
        servePage(c.version);
        // Keeps the answer away until all the calls below have been made.
        m_page->delayMs = 300;
        m_page->status = c.status;
        stub.clearRequests();
        alerts.shown.clear();
        alerts.answers = { 1 };
        auto check = make(QStringLiteral("1.2"));
        QSignalSpy answered(check.get(), &UpdateCheck::checked);
        // Reports when a check on demand begins and ends, which a menu can use to enable its item.
        QSignalSpy running(check.get(), &UpdateCheck::onDemandCheckChanged);
        if (c.launchFirst)
            check->checkForNewVersion(false);
        check->checkForUpdate();
        // True at once, also when the request itself was started by the launch's check.
        EXPECT_TRUE(check->isCheckingOnDemand());
        check->checkForUpdate();
        ASSERT_TRUE(answered.wait(20000));
        // Twice the server's delay, so that the answer to a second request, had one been sent,
        // would arrive and be counted.
        QTest::qWait(600);
        EXPECT_EQ(answered.count(), 1);
        EXPECT_EQ(stub.requests().size(), 1);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, c.message);
        EXPECT_FALSE(check->isCheckingOnDemand());
        // One change to true and one to false. The second click while the check runs must not
        // announce a start again.
        ASSERT_EQ(running.count(), 2);
        EXPECT_TRUE(running.at(0).at(0).toBool());
        EXPECT_FALSE(running.at(1).at(0).toBool());
    }
}

TEST_F(UpdateCheckTest, AnAnswerAfterTheCheckWentAwayIsDropped)
{
    servePage("9.9");
    // Leaves time to destroy the check before the page arrives. Since 9.9 is newer than 1.2, an
    // answer that was still delivered would show an alert.
    m_page->delayMs = 200;
    auto check = make(QStringLiteral("1.2"));
    check->checkForNewVersion(false);
    check.reset();
    // The worker's answer still reaches the GUI thread, and finds nothing to hand it to.
    // (QTRY_* report to QTest, not to GoogleTest: a failure there would pass unnoticed.)
    ASSERT_TRUE(QTest::qWaitFor([this] { return stub.requests().size() == 1; }, 20000));
    // Longer than the delay of 200 ms, so the answer has had time to arrive before the alerts are
    // looked at.
    QTest::qWait(500);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(UpdateCheckTest, WebPageActionsOpenTheFrontPage)
{
    auto check = make(QStringLiteral("1.2"));
    check->goToWebPage();
    check->colorPanel();
    EXPECT_EQ(desktop.opened, (QList<QUrl> { QUrl(stub.baseUrl()), QUrl(stub.baseUrl()) }));
}

// Each way to a web page says so, and logs it, when the desktop has no program that opens it: the two
// menu actions and the offer's Download.
TEST_F(UpdateCheckTest, APageTheDesktopCantOpenIsLoggedAndTheOperatorTold)
{
    servePage("1.3");
    auto check = make(QStringLiteral("1.2"));
    // From here on the recording desktop refuses each page with the reason "No browser here."
    desktop.hasBrowser = false;
    const QString site = stub.baseUrl();
    const struct {
        const char* name;
        std::function<void()> action;
        QString page;
        // Alerts shown before the one about the browser. Download expects 1 + 1 = 2, the offer and
        // then the failure, and the menu actions 0 + 1 = 1, which is why the last alert is the one
        // examined.
        std::size_t alertsBefore; // the offer's own alert comes first
    } cases[] = {
        { "goToWebPage", [&] { check->goToWebPage(); }, site, 0 },
        { "colorPanel", [&] { check->colorPanel(); }, site, 0 },
        { "Download", [&] { EXPECT_TRUE(run(*check, false)); }, site + QStringLiteral("/downloads"), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.shown.clear();
        alerts.answers = { 0 }; // Download, where it is offered
        LogCapture log;
        c.action();
        ASSERT_EQ(alerts.shown.size(), c.alertsBefore + 1);
        const auto& told = alerts.shown.back();
        EXPECT_EQ(told.message, QStringLiteral("Can't open the web page"));
        EXPECT_EQ(told.informative, QStringLiteral("No browser here.\n\nThe page is ") + c.page);
        EXPECT_TRUE(told.buttons.isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("Can't open %1 in a browser: No browser here.").arg(c.page)));
    }
}

// xdg-open is on nearly every Linux desktop, a browser not always: what it ends with says which it was.
TEST(SystemDesktopOpenerPages, WhatXdgOpenEndsWithIsReported)
{
    // Holds a script named xdg-open, and PATH is then narrowed to this directory, so that the
    // opener finds the script and no real xdg-open.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    QFile script(bin.path() + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Ends with the status that the page's last path segment names.
    script.write("#!/bin/sh\nexit \"${1##*/}\"\n");
    script.close();
    // Without the execute permission the script couldn't be started.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EnvOverride path("PATH", bin.path().toUtf8());

    SystemDesktopOpener opener;
    QStringList failures;
    // The status is captured by value, because the callback may run after this lambda has
    // returned. The list is captured by reference and outlives the waits below.
    const auto open = [&](const char* status) {
        opener.openUrl(QUrl(QStringLiteral("http://127.0.0.1:9/") + QLatin1String(status)),
            [&failures, status](const QString& why) { failures.append(QLatin1String(status) + u' ' + why); });
    };
    open("0");
    open("3");
    open("4");
    // Three pages are opened and two failures awaited: exit status 0 means that the page was
    // opened and reports nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.size() == 2; }, 20000)) << failures.join(u'|').toStdString();
    QTest::qWait(100); // a late report of the page that opened would come now
    // The processes may end in any order, so the reports are sorted before they are compared.
    failures.sort();
    EXPECT_EQ(failures,
        (QStringList { QStringLiteral("3 This desktop has no web browser that xdg-open could start."),
            QStringLiteral("4 xdg-open could not open it (exit status 4).") }));

    // Without xdg-open the desktop's own service answers; with the offscreen platform it has no browser.
    QTemporaryDir emptyBin;
    EnvOverride none("PATH", emptyBin.path().toUtf8());
    failures.clear();
    // This way reports its failure before openUrl returns, so the list is compared without a wait.
    open("5");
    EXPECT_EQ(failures, QStringList { QStringLiteral("5 No program that opens web pages could be started.") });
}

TEST(UpdateCheckSite, BuildAddressIsHttpsAndTheVariableOverridesIt)
{
    {
        // Looks at the scheme alone, so the address itself can change without touching the test.
        EnvOverride unset("QUELLMARK_WEBSITE_URL", QByteArray());
        EXPECT_EQ(UpdateCheck::websiteUrl().scheme(), QStringLiteral("https"));
    }
    EnvOverride local("QUELLMARK_WEBSITE_URL", "http://127.0.0.1:8080/site/");
    // The slash at the end is dropped, so that appending "/downloads" gives site/downloads and not
    // site//downloads.
    EXPECT_EQ(UpdateCheck::websiteUrl(), QUrl(QStringLiteral("http://127.0.0.1:8080/site")));
    EXPECT_EQ(UpdateCheck::downloadUrl(), QUrl(QStringLiteral("http://127.0.0.1:8080/site/downloads")));
}

} // namespace
} // namespace qm::test
