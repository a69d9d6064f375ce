/*
 * Launches the application's delegate inside the test process and checks what it does at launch,
 * on changes of the stored settings, on clicks and at quit. A test stores its settings first, then
 * launches, then changes a setting or uses the window, and reads the outcome from the delegate,
 * from fakes that record alerts, notifications and opened pages, or from the kernel's list of
 * sockets. The factory handed to the delegate counts the WSJT-X interfaces it makes, which is how
 * a restart shows. A restart is expected to be over when the settings call returns, so the counts
 * are read straight after it. Work that goes through workers, sockets or timers is waited for in
 * the event loop instead.
 */
#include "app/AppDelegate.h"
#include "HttpStub.h"
#include "PrefFakes.h"
#include "TestSupport.h"
#include "WsjtxMessageBuilder.h"
#include "app/CqTableModel.h"
#include "app/MainWindow.h"
#include "app/PrefController.h"
#include "app/Startup.h"
#include "app/UpdateCheck.h"
#include "base/SharedLog.h"
#include "cat/Commander.h"
#include "logger/Logger.h"
#include "platform/BundleIdentifiers.h"
#include "platform/Dispatch.h"
#include "platform/Notifier.h"
#include "platform/PropertyList.h"
#include "platform/ScriptRunner.h"
#include "wsjtx/DatagramCopies.h"
#include "wsjtx/WsjtxFile.h"
#include "wsjtx/WsjtxUDP.h"

#include <QAction>
#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

using qm::AppDelegate;

// Keeps what the delegate hands over, so that a test can read the notifications and call the
// activation handler itself, as a click on a notification would.
class RecordingNotifier final : public qm::Notifier {
public:
    void post(const qm::UserNotification& n) override { posted.push_back(n); }
    void removeAllDelivered() override { ++removed; }
    void setActivationHandler(ActivationHandler handler) override { activation = std::move(handler); }

    std::vector<qm::UserNotification> posted;
    int removed = 0;
    ActivationHandler activation;
};

// Port 0 lets the system choose a port. The socket closes on return, so the caller can bind the
// number, but nothing holds it in the meantime.
quint16 freeUdpPort()
{
    QUdpSocket socket;
    EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0));
    return socket.localPort();
}

// As freeUdpPort, for the CAT server: the two protocols have separate port spaces, so a port free
// for UDP says nothing about TCP.
quint16 freeTcpPort()
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    return server.serverPort();
}

// Sockets of this process and any other bound to the UDP port, as the kernel lists them.
int udpSocketsOnPort(quint16 port)
{
    // The UDP interface binds with address sharing, so a socket left open by a stopped interface
    // would not hinder the next one. It would show only here, as a count of 2 instead of 1.
    return static_cast<int>(qm::test::udpListenersOnPort(port).size());
}

// The entries are all alike because the tests vary only their number: a stored layout with one
// entry fewer than the table has columns is dropped at launch, one with exactly as many is kept.
QVariantList columnLayout(int entries)
{
    QVariantList layout;
    for (int i = 0; i < entries; ++i)
        layout.append(QVariantMap {
            { QStringLiteral("Identifier"), QStringLiteral("Call") }, { QStringLiteral("Width"), 80.0 } });
    return layout;
}

// Each test gets a new fixture. The delegate is a local of the test body, so it is gone before
// TearDown runs and before the fakes it points to are destroyed.
class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before a test makes its delegate, so that the launch already clears notifications
        // and installs its handler here.
        p.platform.notifier = &notifier;
        m_udpPort = freeUdpPort();
        // 1 chooses the UDP interface and 0 the file interface; useFileInterface switches a test
        // over.
        settings().set(QStringLiteral("WSJTX interface"), qlonglong(1));
        settings().set(QStringLiteral("WSJTX address"), QStringLiteral("127.0.0.1"));
        settings().set(QStringLiteral("WSJTX port"), qlonglong(m_udpPort));
    }
    void TearDown() override
    {
        // The launch's update check may still be on a worker, with its answer queued behind it.
        qm::Dispatch::waitForDone();
        // Runs after the workers have ended, so that the answers they queued are delivered here
        // and not during the next test.
        QCoreApplication::processEvents();
        // Launch sends the process-wide log to a file, so each test ends by resetting it. This
        // comes last because the events handled above may still log.
        qm::sharedLog().reset();
    }

    qm::Settings& settings() { return *p.settings; }

    // Counts the interface objects made: each start of the WSJT-X interface makes exactly one.
    std::unique_ptr<AppDelegate> makeDelegate()
    {
        // The real factory does the work and the wrapper only counts, so the tests run true
        // interfaces with true sockets and files.
        auto services = qm::Wsjtx::lookupServices(p.platform);
        const auto counted = [this, services](qlonglong kind) {
            ++interfacesMade;
            // A restart that a restart caused would make its interface while this one is being made.
            maxNesting = std::max(maxNesting, ++nesting);
            // A start inside this call would find nesting at 1 and raise maxNesting to 2. Starts
            // that follow one another find it back at 0 and leave maxNesting at 1.
            auto made = services(kind);
            --nesting;
            return made;
        };
        // The factory captures the fixture, and the seams are pointers to its members, so the
        // delegate must not outlive the fixture.
        return std::make_unique<AppDelegate>(p.platform, counted, AppDelegate::Seams { &presenter, &desktop });
    }
    // Takes the delegate through both launch steps in their order. On return the interface has
    // been started and settings are observed, but the update check may still be on its way.
    std::unique_ptr<AppDelegate> launched()
    {
        auto delegate = makeDelegate();
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        return delegate;
    }

    // The "WSJTX port" field of the preferences window, shown and active; null when it isn't there.
    static QSpinBox* portInPreferences(AppDelegate& delegate)
    {
        delegate.openPreferences();
        QWidget* prefs = delegate.prefWindow().window();
        prefs->activateWindow();
        // Typed keys and focus need an active window. A timeout gives null rather than a failure
        // here, so the caller must assert on the result.
        if (!QTest::qWaitForWindowActive(prefs))
            return nullptr;
        // The cast also gives null when the control bound to this key is not a spin box.
        return qobject_cast<QSpinBox*>(delegate.prefWindow().boundControl(QStringLiteral("WSJTX port")));
    }

    // The file interface on a folder with both of its files, so that it opens without an alert.
    void useFileInterface()
    {
        settings().set(QStringLiteral("WSJTX interface"), qlonglong(0));
        home.write(QStringLiteral("wsjtx/ALL.TXT"), {});
        home.write(QStringLiteral("wsjtx/wsjtx_log.adi"), {});
        // Stored after the files are written: with a delegate already running, this change
        // restarts the interface, which then finds both of them.
        settings().set(QStringLiteral("WSJTX directory"), home.path() + QStringLiteral("/wsjtx"));
    }

    // Every launch asks the web site; here that is a local stub with no front page unless a test serves one.
    qm::test::HttpStub site;
    // Must be declared after the stub, whose address it takes, and is in force before a test makes
    // its delegate.
    qm::test::EnvOverride siteUrl { "QUELLMARK_WEBSITE_URL", site.baseUrl().toUtf8() };
    qm::test::RecordingAlertPresenter presenter;
    qm::test::RecordingDesktop desktop;
    qm::test::TempHome home;
    qm::test::TestPlatform p;
    RecordingNotifier notifier;
    // Counts over all the delegates of one test, so a test that launches several times compares
    // against the running total.
    int interfacesMade = 0;
    int nesting = 0;
    // Stays at 1 as long as no interface is made while another is being made.
    int maxNesting = 0;
    quint16 m_udpPort = 0;
};

// ---- launch -------------------------------------------------------------------------------------

TEST_F(AppDelegateTest, LaunchMigratesOldSettingsAndDropsObsoleteKeys)
{
    settings().set(QStringLiteral("Notification for call"), QStringLiteral("K1ABC"));
    // With "Call" here and a call that isn't empty, launch moves the call to "Call" and turns on
    // the notification for the own call. The next test has the same setting with an empty call,
    // and there nothing moves.
    settings().set(QStringLiteral("Notifications for"), QStringLiteral("Call"));
    settings().set(QStringLiteral("Show Columns"), true);
    settings().set(QStringLiteral("Notifications"), true);
    // One entry short of the table's columns, so the layout can't be applied and launch drops it.
    settings().set(QStringLiteral("NSTableView Columns CQ table"), columnLayout(qm::kCqColumnCount - 1));

    auto delegate = launched();

    EXPECT_EQ(settings().string(QStringLiteral("Call")), QStringLiteral("K1ABC"));
    EXPECT_TRUE(settings().boolean(QStringLiteral("Notification for own call")));
    for (const char* gone : { "Notification for call", "Notifications for", "Show Columns", "Notifications",
             "NSTableView Columns CQ table" })
        EXPECT_FALSE(settings().isStored(QString::fromLatin1(gone))) << gone;
}

TEST_F(AppDelegateTest, LaunchKeepsLayoutOfRightSizeAndEmptyOwnCall)
{
    settings().set(QStringLiteral("Notification for call"), QString());
    settings().set(QStringLiteral("Notifications for"), QStringLiteral("Call"));
    settings().set(QStringLiteral("NSTableView Columns CQ table"), columnLayout(qm::kCqColumnCount));

    auto delegate = launched();

    // The stored object is compared, not just the text, to tell a key kept with an empty string
    // from a key that was removed.
    EXPECT_EQ(settings().storedObject(QStringLiteral("Notification for call")), QVariant(QString()));
    EXPECT_TRUE(settings().isStored(QStringLiteral("Notifications for")));
    EXPECT_FALSE(settings().isStored(QStringLiteral("Call")));
    EXPECT_EQ(settings().array(QStringLiteral("NSTableView Columns CQ table"))->size(), qm::kCqColumnCount);
}

TEST_F(AppDelegateTest, LaunchTableFontFromBoldAndFontSize)
{
    struct Case {
        QVariant bold, size;
        bool wantBold;
        double wantSize;
    };
    // Only a stored number counts as a size: 16.0 and the integer 20 are taken as they are, while
    // the text "16" and an empty value both give 13. An empty "Bold" means not bold.
    const Case cases[] = {
        { true, 16.0, true, 16.0 },
        { false, QVariant(), false, 13.0 },
        { QVariant(), QStringLiteral("16"), false, 13.0 },
        { QVariant(), qlonglong(20), false, 20.0 },
    };
    for (const Case& c : cases) {
        // Both keys are stored in each pass, so nothing carries over from the case before.
        settings().set(QStringLiteral("Bold"), c.bold);
        settings().set(QStringLiteral("Font Size"), c.size);
        auto delegate = launched();
        EXPECT_EQ(delegate->font().bold(), c.wantBold) << c.size.toString().toStdString();
        EXPECT_EQ(delegate->font().pointSizeF(), c.wantSize) << c.size.toString().toStdString();
        EXPECT_EQ(delegate->font().family(), qm::CqTableModel::defaultFont().family());
    }
}

TEST_F(AppDelegateTest, TitleIsNameAndVersion)
{
    // Constructed but not launched: the title must be there before any launch step.
    auto delegate = makeDelegate();
    const QString title = QStringLiteral("Quellmark ") + QStringLiteral(QUELLMARK_VERSION);
    EXPECT_EQ(delegate->appTitle(), title);
    EXPECT_EQ(delegate->window().windowTitle(), title);
}

TEST_F(AppDelegateTest, ConstructionMakesTheLoggerButStartsNothing)
{
    auto delegate = makeDelegate();
    ASSERT_NE(delegate->logger(), nullptr);
    // The delegate has been given the factory but must not have called it yet.
    EXPECT_EQ(interfacesMade, 0);
    EXPECT_FALSE(delegate->isObservingSettings());
    // No logging program chosen: the first Logger says so before the window shows.
    ASSERT_EQ(p.alerts.shown().size(), 1u);
    EXPECT_EQ(p.alerts.shown().front().first, QStringLiteral("No logger choosen"));
}

TEST_F(AppDelegateTest, LaunchStartsInterfaceObservesAndTakesOverNotifications)
{
    auto delegate = launched();
    EXPECT_EQ(interfacesMade, 1);
    ASSERT_NE(delegate->wsjtxLog().wsjtxUDP(), nullptr);
    EXPECT_EQ(delegate->wsjtxLog().wsjtxUDP()->boundPort(), m_udpPort);
    EXPECT_TRUE(delegate->isObservingSettings());
    // Notifications left over from an earlier run are cleared once per launch.
    EXPECT_EQ(notifier.removed, 1);
    EXPECT_TRUE(bool(notifier.activation));
    // The log goes to its file from now on.
    QM_ERROR("after launch");
    // The file is read through a second handle, so the line must have left the log's own buffers
    // first.
    qm::sharedLog().flush();
    QFile log(qm::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("after launch"));
}

TEST_F(AppDelegateTest, LaunchReadsListenPortByItsLeadingNumber)
{
    const quint16 port = freeTcpPort();
    const QString listening = QStringLiteral("Listening on port ") + QString::number(port);
    struct Case {
        QVariant stored;
        std::optional<QString> want;
    };
    // Launch takes the number at the start of the text, so a trailing space does no harm; text
    // without a number gives no server, and neither does "1024". Changes made later are read more
    // strictly, as ListenPortChangesAreReadStrictly shows.
    const Case cases[] = {
        { QVariant(), std::nullopt },
        { QString::number(port), listening },
        { QString::number(port) + QStringLiteral(" "), listening }, // the leading number counts at launch
        { QStringLiteral("1024"), std::nullopt },
        { QStringLiteral("port"), std::nullopt },
    };
    for (const Case& c : cases) {
        settings().set(QStringLiteral("Listen Port"), c.stored);
        // The delegate ends with its pass and frees the port, so the next case can listen on the
        // same number.
        auto delegate = launched();
        EXPECT_EQ(delegate->catPort(), c.want) << c.stored.toString().toStdString();
        EXPECT_EQ(delegate->window().catPortText(), c.want.value_or(QString()));
        // Without a usable port at launch no server object is made at all, unlike a server that
        // was made and could not listen.
        EXPECT_EQ(delegate->catd() != nullptr, c.want.has_value());
    }
}

TEST_F(AppDelegateTest, LaunchChecksForUpdateWithoutWaiting)
{
    site.enqueue(QStringLiteral("/"),
        qm::test::HttpStub::Answer { 200, "<a id=\"wpfb-file-link-1\">Quellmark 999.0</a>", "text/html" });
    auto delegate = makeDelegate();
    // Attached before the launch, so that an early answer could not be missed.
    QSignalSpy answered(&delegate->updateCheck(), &qm::UpdateCheck::checked);
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    // The launch must return without having handled the answer. A launch that waited for the page
    // would show a count of 1 here.
    EXPECT_EQ(answered.count(), 0);
    EXPECT_EQ(interfacesMade, 1); // the interface started while the page was still on its way

    // The 20 seconds are only a limit; the wait ends with the signal.
    ASSERT_TRUE(answered.wait(20000));
    // 999.0 is above the running version, so the launch's own check speaks up. With nothing to
    // offer it stays silent, as CheckForUpdateSaysSoAndASecondClickAddsNothing relies on.
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].message, QStringLiteral("Quellmark 999.0 available"));
}

TEST_F(AppDelegateTest, MenusReachPreferencesAndWebSite)
{
    auto delegate = launched();
    // The preferences window is made when it is first opened, so there is none after a launch.
    EXPECT_EQ(delegate->prefWindow().window(), nullptr);
    delegate->window().openPreferences();
    ASSERT_NE(delegate->prefWindow().window(), nullptr);
    EXPECT_TRUE(delegate->prefWindow().window()->isVisible());

    delegate->window().goToWebPage();
    ASSERT_EQ(desktop.opened.size(), 1);
    // The page comes from the overridden web site address, so the host is the local stub's.
    EXPECT_EQ(desktop.opened.front().host(), QStringLiteral("127.0.0.1"));
}

TEST_F(AppDelegateTest, ClosingTheWindowEndsObservationAndTerminates)
{
    auto delegate = launched();
    delegate->window().show();
    delegate->window().close();
    // The request to quit ends at the fake application, which counts it, so the test process goes
    // on.
    EXPECT_EQ(p.application.terminated, 1);
    EXPECT_FALSE(delegate->isObservingSettings());

    // Both keys would act if they were still observed: the first would restart the interface, the
    // second would start a CAT server.
    settings().set(QStringLiteral("WSJTX port"), qlonglong(freeUdpPort()));
    settings().set(QStringLiteral("Listen Port"), QString::number(freeTcpPort()));
    EXPECT_EQ(interfacesMade, 1);
    EXPECT_EQ(delegate->catd(), nullptr);
}

// ---- QSOs that don't reach the logging program --------------------------------------------------

TEST_F(AppDelegateTest, AQsoThatDidNotReachTheLoggingProgramIsShownOnBothRoads)
{
    // The logging program's script fails, as when it isn't running; osascript says why.
    qm::test::EnvOverride command(
        "QUELLMARK_OSASCRIPT", (qm::test::testTools() + QStringLiteral("/osascript-stub/osascript")).toUtf8());
    std::optional<qm::test::EnvOverride> status;
    std::optional<qm::test::EnvOverride> said;
    const auto failing = [&](bool fail) {
        // Ending the earlier overrides first lets failing(false) leave with neither variable set
        // by this test, and lets failing(true) start anew.
        status.reset();
        said.reset();
        if (!fail)
            return;
        status.emplace("OSASCRIPT_STUB_STATUS", "1");
        // The apostrophe is written as its three UTF-8 bytes. The last escape ends by itself,
        // because the t after it is no hexadecimal digit.
        said.emplace("OSASCRIPT_STUB_ERROR",
            QByteArray("execution error: MacLoggerDX got an error: Application isn\xe2\x80\x99t running. (-600)"));
    };
    qm::ScriptRunner runner;
    // Set before the launch, and declared before the delegates of the loop, so the runner outlives
    // each of them.
    p.platform.scriptRunner = &runner;
    settings().set(QStringLiteral("Logger"), QStringLiteral("MacLoggerDX"));
    settings().set(QStringLiteral("Log QSOs"), true);
    // Holds the same apostrophe as the stub's message, here as one character, so the reason
    // matches only if the script's error output is decoded as UTF-8.
    const QString reason = QString::fromUtf8("MacLoggerDX's script failed: execution error: MacLoggerDX got an error: "
                                             "Application isn\u2019t running. (-600)");
    // Counts by title, so a QSO that fails twice gives 2 even though the status line counts it
    // once.
    const auto postedFor = [&](const QString& call) {
        return std::count_if(notifier.posted.cbegin(), notifier.posted.cend(), [&](const qm::UserNotification& n) {
            return n.title == QStringLiteral("QSO with ") + call + QStringLiteral(" not logged");
        });
    };

    struct Road {
        const char* name;
        bool files;
    };
    // The UDP road goes first: useFileInterface changes the stored settings, and nothing in the
    // loop changes them back.
    for (const Road road : { Road { "UDP QSO Logged", false }, Road { "wsjtx_log.adi", true } }) {
        SCOPED_TRACE(road.name);
        // The counts below start from zero on each road, and both roads use the same calls.
        notifier.posted.clear();
        if (road.files)
            useFileInterface();
        auto delegate = launched();
        // One socket serves the whole pass. It keeps the port it gets with its first datagram, so
        // all the QSOs come from one sender, as from one WSJT-X.
        QUdpSocket wsjtx;
        // The same call logged again is the same QSO: on the file road the same record again.
        QMap<QString, QDateTime> ends;
        const auto logQso = [&](const char* call) {
            if (road.files) {
                if (!ends.contains(QString::fromLatin1(call)))
                    ends.insert(QString::fromLatin1(call), QDateTime::currentDateTimeUtc());
                const QDateTime end = ends.value(QString::fromLatin1(call));
                QFile log(home.path() + QStringLiteral("/wsjtx/wsjtx_log.adi"));
                // Appends, so that the interface sees the log grow by one record. A failed ASSERT
                // leaves only this lambda, not the test.
                ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append));
                // The 5 is the length of the call in characters, so a call added to this test must
                // also have five, as K1BAD, K2BAD and K3ABC do.
                log.write(QByteArray("<call:5>") + call + " <band:3>20m <mode:3>FT8 <qso_date:8>"
                    + end.toString(QStringLiteral("yyyyMMdd")).toLatin1() + " <time_on:6>"
                    + end.toString(QStringLiteral("HHmmss")).toLatin1() + " <eor>\n");
            } else {
                // Only the call is set. The band and time expected in the notification, 20M at
                // 2015-01-01 12:34, are the builder's defaults.
                qm::wsjtxmsg::QsoFields qso;
                qso.call = QString::fromLatin1(call);
                wsjtx.writeDatagram(qm::wsjtxmsg::qsoLogged(qso), QHostAddress::LocalHost, m_udpPort);
            }
        };

        failing(true);
        logQso("K1BAD");
        ASSERT_TRUE(QTest::qWaitFor([&] { return postedFor(QStringLiteral("K1BAD")) == 1; }, 15000));
        // The reference holds only until another notification is posted, since the vector may then
        // move its elements. It is used before the next wait for that reason.
        const qm::UserNotification& shown = notifier.posted.back();
        EXPECT_TRUE(shown.body.endsWith(QStringLiteral(" UTC: ") + reason)) << shown.body.toStdString();
        // The band appears as each road delivers it, 20m from the record and 20M from the message.
        // The record carries the current time, so on the file road only the band is fixed.
        EXPECT_TRUE(shown.body.startsWith(
            road.files ? QStringLiteral("20m at ") : QStringLiteral("20M at 2015-01-01 12:34 UTC")))
            << shown.body.toStdString();
        // Stops after "on 20" so that it fits both spellings of the band.
        EXPECT_TRUE(delegate->window().qsoInfoText().startsWith(QStringLiteral("QSO with K1BAD on 20")));
        EXPECT_TRUE(delegate->window().qsoInfoText().endsWith(QStringLiteral(" not logged: ") + reason));

        // WSJT-X reports the same QSO again while the logging program still refuses: tried and told again,
        // yet still one QSO not logged. (Sent again at once, it would be a copy through another interface.)
        QTest::qWait(int(qm::DatagramCopies::kWindow.count()) + 100);
        logQso("K1BAD");
        ASSERT_TRUE(QTest::qWaitFor([&] { return postedFor(QStringLiteral("K1BAD")) == 2; }, 15000));
        EXPECT_TRUE(delegate->window().qsoInfoText().startsWith(QStringLiteral("QSO with K1BAD on 20")))
            << delegate->window().qsoInfoText().toStdString();

        logQso("K2BAD");
        ASSERT_TRUE(QTest::qWaitFor([&] { return postedFor(QStringLiteral("K2BAD")) == 1; }, 15000));
        // Two, not three: K1BAD was tried twice but is one QSO.
        EXPECT_TRUE(
            delegate->window().qsoInfoText().startsWith(QStringLiteral("2 QSOs not logged, the last with K2BAD")));

        // The next QSO that gets there clears the line; nothing is tried again.
        failing(false);
        logQso("K3ABC");
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->window().qsoInfoText().isEmpty(); }, 15000));
        // There is no event to wait for when nothing should happen, so a retry gets 200 ms in
        // which to show itself.
        QTest::qWait(200);
        EXPECT_EQ(postedFor(QStringLiteral("K1BAD")), 2);
        EXPECT_EQ(postedFor(QStringLiteral("K2BAD")), 1);
        EXPECT_EQ(postedFor(QStringLiteral("K3ABC")), 0);
        // QSOs already handed on finish on a worker even when the interface is gone. Waiting here
        // ends them before the runner is destroyed or the next pass changes the stub's
        // environment.
        if (road.files)
            delegate->wsjtxLog().wsjtxFile()->waitForHandlers();
        else
            delegate->wsjtxLog().wsjtxUDP()->waitForLoggedQsos();
    }
}

// ---- observation --------------------------------------------------------------------------------

TEST_F(AppDelegateTest, StoringTheSameValueAgainDoesNothing)
{
    useFileInterface();
    settings().set(QStringLiteral("Logger"), QStringLiteral("None"));
    // A value of its own for this key, so that the loop below stores a real path again and not
    // just an absent one.
    settings().set(QStringLiteral("Log File"), home.path() + QStringLiteral("/log.sqlite"));
    auto delegate = launched();
    const auto logger = delegate->logger();
    // Starts after the launch, so that only changes made from here on are counted.
    qm::test::LogCapture log;

    for (const QString& key : AppDelegate::observedKeys()) {
        if (key != QStringLiteral("Listen Port"))
            settings().set(key, settings().storedObject(key));
    }
    // Absent before and after.
    settings().remove(QStringLiteral("WSJTX address"));
    // SetUp stored an address, so the first removal is a change and restarts. Only this second one
    // finds the key already absent and must do nothing.
    settings().remove(QStringLiteral("WSJTX address"));

    EXPECT_EQ(interfacesMade, 2); // launch and the one removal
    EXPECT_EQ(log.lines().filter(QStringLiteral(" changed")).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("WSJTX address changed")));
    EXPECT_NE(delegate->logger(), logger);
}

TEST_F(AppDelegateTest, RemovingLogFileRestartsAndReplacesLogger)
{
    settings().set(QStringLiteral("Log File"), home.path() + QStringLiteral("/log.sqlite"));
    auto delegate = launched();
    const auto before = delegate->logger();
    ASSERT_TRUE(before->dbFile().has_value());
    qm::test::LogCapture log;

    settings().remove(QStringLiteral("Log File"));

    EXPECT_EQ(interfacesMade, 2);
    EXPECT_TRUE(log.contains(QStringLiteral("Log File changed")));
    const auto after = delegate->logger();
    EXPECT_NE(after, before);
    // No logging program is chosen here, so the new Logger has nowhere to find a database. With
    // MacLoggerDX chosen it would store the key again, as
    // DiscoveryDuringRestartLeavesOneRunningInterface shows.
    EXPECT_FALSE(after->dbFile().has_value());
    EXPECT_EQ(udpSocketsOnPort(m_udpPort), 1);
}

TEST_F(AppDelegateTest, EachRestartKeyRestartsTheFileInterface)
{
    useFileInterface();
    auto delegate = launched();
    ASSERT_NE(delegate->wsjtxLog().wsjtxFile(), nullptr);
    // Each value differs from the stored one, since storing the same value does nothing. The last
    // names the same folder as before, but its added slash makes it different text and so a
    // change.
    const std::pair<QString, QVariant> changes[] = {
        { QStringLiteral("WSJTX port"), qlonglong(freeUdpPort()) }, // not the file interface's, still a restart
        { QStringLiteral("WSJTX address"), QStringLiteral("127.0.0.2") },
        { QStringLiteral("Logger"), QStringLiteral("None") },
        { QStringLiteral("Log File"), home.path() + QStringLiteral("/log.sqlite") },
        { QStringLiteral("WSJTX directory"), home.path() + QStringLiteral("/wsjtx/") },
    };
    // The launch made the first interface, and each change must add exactly one: 2 after the port,
    // 6 after the directory.
    int expected = 1;
    for (const auto& [key, value] : changes) {
        settings().set(key, value);
        EXPECT_EQ(interfacesMade, ++expected) << key.toStdString();
    }
    EXPECT_NE(delegate->wsjtxLog().wsjtxFile(), nullptr);
    EXPECT_EQ(delegate->wsjtxLog().interface(), qm::Wsjtx::kFiles);

    // The kind itself: from the file interface to the UDP interface.
    settings().set(QStringLiteral("WSJTX port"), qlonglong(m_udpPort));
    // The port was put back first, while the file interface ran and bound none, so the UDP
    // interface starts on the right port at once.
    settings().set(QStringLiteral("WSJTX interface"), qlonglong(1));
    EXPECT_EQ(delegate->wsjtxLog().interface(), qm::Wsjtx::kUDP);
    EXPECT_EQ(udpSocketsOnPort(m_udpPort), 1);
}

TEST_F(AppDelegateTest, ListenPortChangesAreReadStrictly)
{
    const quint16 first = freeTcpPort();
    const quint16 second = freeTcpPort();
    settings().set(QStringLiteral("Listen Port"), QString::number(first));
    auto delegate = launched();
    ASSERT_EQ(delegate->catPort(), QStringLiteral("Listening on port ") + QString::number(first));

    struct Step {
        QVariant stored;
        std::optional<quint16> listening;
    };
    // Here the whole text must be a number: a trailing space turns the server off, while a leading
    // plus is accepted. An integer instead of text counts as absent, and the long run of nines
    // fits no port.
    const Step steps[] = {
        { QString::number(second), second },
        { QString::number(second) + QStringLiteral(" "), std::nullopt }, // off until the next launch
        { QStringLiteral("+") + QString::number(first), first },
        { QStringLiteral("1024"), std::nullopt },
        { QString::number(second), second },
        { QStringLiteral("abc"), std::nullopt },
        { QString::number(first), first },
        { qlonglong(second), std::nullopt }, // a number is no text: absent
        { QString::number(first), first },
        { QVariant(), std::nullopt },
        { QStringLiteral("99999999999999999999999"), std::nullopt },
    };
    // One delegate goes through all the steps, so their order matters: each value must differ from
    // the one before it, or the change would not be noticed.
    for (const Step& step : steps) {
        settings().set(QStringLiteral("Listen Port"), step.stored);
        const std::string label = step.stored.toString().toStdString();
        if (step.listening) {
            EXPECT_EQ(delegate->catPort(), QStringLiteral("Listening on port ") + QString::number(*step.listening))
                << label;
            ASSERT_NE(delegate->catd(), nullptr) << label;
            EXPECT_EQ(delegate->catd()->port(), *step.listening) << label;
            EXPECT_TRUE(delegate->catd()->listenAddress().has_value()) << label;
        } else {
            EXPECT_EQ(delegate->catPort(), std::nullopt) << label;
            // A refused value may leave the old server object in place; what counts is that it no
            // longer listens.
            EXPECT_TRUE(!delegate->catd() || !delegate->catd()->listenAddress()) << label;
        }
    }
}

TEST_F(AppDelegateTest, SameListenPortTextAgainKeepsTheServer)
{
    settings().set(QStringLiteral("Listen Port"), QString::number(freeTcpPort()));
    auto delegate = launched();
    const qm::Commander* server = delegate->catd();
    ASSERT_NE(server, nullptr);
    const auto status = delegate->catPort();

    settings().set(QStringLiteral("Listen Port"), settings().storedObject(QStringLiteral("Listen Port")));

    EXPECT_EQ(delegate->catd(), server);
    EXPECT_EQ(delegate->catPort(), status);
    // The same object could still have been stopped, so that it listens is checked apart from the
    // pointer.
    EXPECT_TRUE(server->listenAddress().has_value());
}

TEST_F(AppDelegateTest, PortInUseLeavesCatPortAbsent)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    auto delegate = launched();

    // The other server holds this port until the test ends, so the text is valid and only the
    // listening fails.
    settings().set(QStringLiteral("Listen Port"), QString::number(other.serverPort()));

    EXPECT_EQ(delegate->catPort(), std::nullopt);
    // The server object exists without an address, which tells a port that is taken from a text
    // that was refused at launch.
    ASSERT_NE(delegate->catd(), nullptr);
    EXPECT_FALSE(delegate->catd()->listenAddress().has_value());
}

TEST_F(AppDelegateTest, DiscoveryDuringRestartLeavesOneRunningInterface)
{
    // MacLoggerDX's own preferences name the log database: every new Logger without "Log File" finds it
    // and stores it, inside the restart that made that Logger.
    const QString database = home.path() + QStringLiteral("/MLDX_logs/log.sqlite");
    home.write(QStringLiteral("Library/Preferences/") + QLatin1String(qm::BundleIdentifiers::MacLoggerDX)
            + QStringLiteral(".plist"),
        qm::PropertyList::toXml(QVariantMap { { QStringLiteral("qso_data_source_sql_db_path"), database } }));
    settings().set(QStringLiteral("Logger"), QStringLiteral("MacLoggerDX"));
    auto delegate = launched();
    // The launch found the database by itself, and that caused no restart: the total of 3 below is
    // the launch and two restarts after the removal.
    ASSERT_EQ(settings().string(QStringLiteral("Log File")), database);
    qm::test::LogCapture log;

    settings().remove(QStringLiteral("Log File"));

    // The removal restarts; the interface's new Logger stores "Log File" again, which asks for one more
    // restart after the first has finished.
    EXPECT_EQ(interfacesMade, 3);
    // The second restart has to wait until the first is finished. Run from within it, it would
    // make its interface inside the other's factory call and bring this to 2.
    EXPECT_EQ(maxNesting, 1);
    EXPECT_EQ(log.lines().filter(QStringLiteral("Log File changed")).size(), 2);
    // The last interface's Logger finds the key stored and has nothing to look for, which ends the
    // chain of restarts.
    EXPECT_EQ(settings().string(QStringLiteral("Log File")), database);
    EXPECT_EQ(udpSocketsOnPort(m_udpPort), 1);
    ASSERT_NE(delegate->wsjtxLog().wsjtxUDP(), nullptr);
    EXPECT_EQ(delegate->wsjtxLog().wsjtxUDP()->boundPort(), m_udpPort);
    EXPECT_EQ(delegate->logger()->dbFile(), database);

    // Nothing more is pending: a later, unrelated change restarts exactly once.
    settings().set(QStringLiteral("WSJTX address"), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(interfacesMade, 4);
    EXPECT_EQ(udpSocketsOnPort(m_udpPort), 1);
}

// Every start of the UDP interface, at launch or after a change in the preferences, says in the status bar
// where it listens, or why it can't.
TEST_F(AppDelegateTest, TheStatusBarSaysWhereTheUdpInterfaceListens)
{
    // Compares the window's text with the delegate's at each reading, an absent value showing as
    // an empty line, so no step below can update one without the other.
    const auto shown = [](AppDelegate& delegate) {
        EXPECT_EQ(delegate.window().wsjtxInfoText(), delegate.wsjtxInfo().value_or(QString()));
        return delegate.wsjtxInfo();
    };
    auto delegate = launched();
    EXPECT_EQ(shown(*delegate), QStringLiteral("Listening for WSJT-X on port %1").arg(m_udpPort));

    const quint16 other = freeUdpPort();
    settings().set(QStringLiteral("WSJTX port"), qlonglong(other));
    EXPECT_EQ(shown(*delegate), QStringLiteral("Listening for WSJT-X on port %1").arg(other));

    QUdpSocket holder; // another program on the port, not sharing it
    // The interface shares its address, so a holder that shared too would not keep it off the
    // port.
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
    settings().set(QStringLiteral("WSJTX port"), qlonglong(holder.localPort()));
    const std::optional<QString> taken = shown(*delegate);
    ASSERT_TRUE(taken.has_value());
    // What follows the colon is the reason for the failure, whose wording depends on the system,
    // so only the beginning is compared.
    EXPECT_TRUE(taken->startsWith(QStringLiteral("Can't listen for WSJT-X on port %1: ").arg(holder.localPort())))
        << taken->toStdString();

    // From files back to UDP messages, as a new user chooses them.
    useFileInterface();
    EXPECT_EQ(shown(*delegate), QStringLiteral("WSJTX files found"));
    // The stored port is still the one the holder occupies. It is replaced while the file
    // interface runs, before UDP is chosen, or that start would fail.
    settings().set(QStringLiteral("WSJTX port"), qlonglong(m_udpPort));
    settings().set(QStringLiteral("WSJTX interface"), qlonglong(1));
    EXPECT_EQ(shown(*delegate), QStringLiteral("Listening for WSJT-X on port %1").arg(m_udpPort));
}

// ---- the window as an operator uses it ----------------------------------------------------------

TEST_F(AppDelegateTest, APortTypedIntoThePreferencesRestartsOnce)
{
    useFileInterface(); // a restart binds no port
    auto delegate = launched();
    QSpinBox* port = portInPreferences(*delegate);
    ASSERT_NE(port, nullptr);
    int writes = 0;
    // A second observer of the same key, to tell one write that restarts twice from two writes.
    const auto id
        = settings().observe(QStringLiteral("WSJTX port"), [&](const QVariant&, const QVariant&) { ++writes; });
    const int before = interfacesMade;

    port->setFocus();
    // The typed digits replace the old port instead of being inserted into it.
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("2237"));
    QTest::keyClick(port, Qt::Key_Return);
    // One write for the finished number; 2, 22 and 223 on the way to 2237 must not be stored.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(interfacesMade, before + 1);
    EXPECT_EQ(settings().integer(QStringLiteral("WSJTX port")), 2237);

    // Four arrow steps: one write and one restart, once the operator stops.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(port, Qt::Key_Up);
    // The steps are held back at first: right after the fourth key nothing has restarted yet.
    EXPECT_EQ(interfacesMade, before + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return interfacesMade == before + 2; }, 20000)) << interfacesMade;
    // Leaves time for a surplus write or restart to show itself.
    QTest::qWait(100);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(interfacesMade, before + 2);
    // Four steps up from 2237, stored as their sum.
    EXPECT_EQ(settings().integer(QStringLiteral("WSJTX port")), 2241);
    // The observer refers to the local counter, so it has to go before the test returns.
    settings().unobserve(id);
}

// A step that the preferences window still holds back when the program ends reaches the settings file,
// and restarts nothing on the way out.
TEST_F(AppDelegateTest, AStepHeldBackAtQuitReachesTheFileAndRestartsNothing)
{
    useFileInterface();
    auto delegate = launched();
    delegate->window().show();
    QSpinBox* port = portInPreferences(*delegate);
    ASSERT_NE(port, nullptr);
    const qlonglong stepped = settings().integer(QStringLiteral("WSJTX port")) + 1;
    const int before = interfacesMade;

    port->setFocus();
    QTest::keyClick(port, Qt::Key_Up);
    // Closes at once, while the step is still held back, so that closing itself has to write it.
    delegate->window().close();
    EXPECT_EQ(p.application.terminated, 1);
    // Reads the file and not the settings object, because the file is what the next launch will
    // find.
    QFile file(settings().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(qm::PropertyList::read(file.readAll()).value_or(QVariant()).toMap().value(QStringLiteral("WSJTX port")),
        QVariant(stepped));
    // The port is a restart key even for the file interface, so this write would count here if it
    // were still acted on.
    EXPECT_EQ(interfacesMade, before);
}

TEST_F(AppDelegateTest, ActivatingANotificationKeepsAMaximizedOrFullScreenWindow)
{
    auto delegate = launched();
    qm::MainWindow& window = delegate->window();
    struct Case {
        const char* name;
        std::function<void(qm::MainWindow&)> before;
        Qt::WindowState wanted;
    };
    const Case cases[] = {
        { "maximized", [](qm::MainWindow& w) { w.showMaximized(); }, Qt::WindowMaximized },
        { "full screen", [](qm::MainWindow& w) { w.showFullScreen(); }, Qt::WindowFullScreen },
        { "maximized, then minimized",
            [](qm::MainWindow& w) {
                // Minimizing leaves the maximized state set beside it, so activation must clear
                // only the minimized one. Restoring with showNormal would lose both.
                w.showMaximized();
                w.showMinimized();
            },
            Qt::WindowMaximized },
        { "minimized", [](qm::MainWindow& w) { w.showMinimized(); }, Qt::WindowNoState },
        { "hidden", [](qm::MainWindow& w) { w.hide(); }, Qt::WindowNoState },
    };
    for (const Case& c : cases) {
        // Clears what the case before left, or a full-screen window would still be full screen in
        // the next case.
        window.showNormal();
        c.before(window);
        ASSERT_TRUE(bool(notifier.activation));
        // Stands for the operator's click on a notification.
        notifier.activation();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.isVisible()) << c.name;
        EXPECT_FALSE(window.isMinimized()) << c.name;
        // Whether the window also became the active one depends on the desktop, so that flag is
        // left out of the comparison.
        EXPECT_EQ(window.windowState() & ~Qt::WindowActive, Qt::WindowStates(c.wanted)) << c.name;
    }
}

TEST_F(AppDelegateTest, CheckForUpdateSaysSoAndASecondClickAddsNothing)
{
    auto delegate = makeDelegate();
    QSignalSpy answered(&delegate->updateCheck(), &qm::UpdateCheck::checked);
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(answered.wait(20000)); // the launch's own check, with nothing to offer
    // Taken once the launch's own check is over, so the difference below counts only the requests
    // of the clicks.
    const qsizetype requests = site.requests().size();
    site.enqueue(QStringLiteral("/"),
        qm::test::HttpStub::Answer { 200, "<a id=\"wpfb-file-link-1\">Quellmark 0.0.1</a>", "text/html", 300 });

    QAction* item = delegate->window().action(QStringLiteral("checkForUpdate"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(delegate->window().updateInfoText(), QStringLiteral("Checking for updates…"));
    // The item is disabled by now, and triggering a disabled action does nothing.
    item->trigger();
    // This call goes past the disabled item, so a check under way must itself keep a second one
    // from starting.
    delegate->window().checkForUpdate(); // even a press that reaches the window some other way

    ASSERT_TRUE(answered.wait(20000));
    // A second check would need time to answer, so it gets some before the counts are read.
    QTest::qWait(600);
    // One answer for the launch and one for the first click.
    EXPECT_EQ(answered.count(), 2);
    EXPECT_EQ(site.requests().size(), requests + 1);
    // The launch found nothing and said nothing, so the only alert is the reply to the click. A
    // check the operator asked for answers even without an update.
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].message, QStringLiteral("No updates available"));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(delegate->window().updateInfoText(), QString());
}

} // namespace
