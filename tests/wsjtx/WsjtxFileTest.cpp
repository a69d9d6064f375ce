#include "wsjtx/WsjtxFile.h"
#include "TestSupport.h"
#include "WsjtxFakes.h"
#include "logger/Logger.h"
#include "platform/ScriptRunner.h"
#include "wsjtx/FileEventRunner.h"
#include "wsjtx/ReadFailureAlert.h"
#include "wsjtx/Wsjtx.h"
#include "wsjtx/WsjtxUDP.h"
#include "base/RegisteredDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>

using namespace qm;
using qm::test::FakeStationServices;

namespace {

const QString kFound = QStringLiteral("WSJTX files found");
const QString kPlease = QStringLiteral("Please check your preferences");

// Records the scripts that QSO logging runs; each fails while 'failing' says so, as when the logging
// program refuses them.
class RecordingScriptRunner final : public ScriptRunner {
public:
    ScriptResult run(const QString& source) const override
    {
        std::lock_guard lock(m_mutex);
        m_scripts.append(source);
        if (failing)
            return { false, std::nullopt, QStringLiteral("MacLoggerDX got an error: not running (-600)") };
        return { true, std::nullopt, QString() };
    }
    std::atomic<bool> failing = false;
    QStringList scripts() const
    {
        std::lock_guard lock(m_mutex);
        return m_scripts;
    }

private:
    mutable std::mutex m_mutex;
    mutable QStringList m_scripts;
};

// The window side, with a Logger for MacLoggerDX whose scripts are recorded.
class FileShell final : public AppShell {
public:
    explicit FileShell(const Platform& platform)
        : m_logger(std::make_shared<Logger>(platform, QStringLiteral("MacLoggerDX"), std::nullopt))
    {
    }
    void setWsjtxInfo(const std::optional<QString>& text) override { info.push_back(text); }
    void scrollToLastRow() override { }
    bool isMainWindowKey() const override { return false; }
    void sendNotificationForCQ(const QVariantMap&, const QStringList&) override { }
    void sendNotification(const QString& title, const QString& text) override
    {
        notifications.push_back({ title, text });
    }
    std::shared_ptr<Logger> logger() const override { return m_logger; }
    // From the worker that handed the QSO on.
    void qsoHandedOn(const QVariantMap& qso, const std::optional<QString>& failure) override
    {
        std::lock_guard lock(m_mutex);
        m_handedOn.push_back({ qso.value(QStringLiteral("call")).toString(), failure });
    }
    // The call of each QSO handed on so far, with why it did not reach the logging program.
    std::vector<std::pair<QString, std::optional<QString>>> handedOn() const
    {
        std::lock_guard lock(m_mutex);
        return m_handedOn;
    }

    std::vector<std::optional<QString>> info;
    std::vector<std::pair<QString, QString>> notifications;

private:
    std::shared_ptr<Logger> m_logger;
    mutable std::mutex m_mutex;
    std::vector<std::pair<QString, std::optional<QString>>> m_handedOn;
};

Platform withScripts(Platform platform, ScriptRunner* runner)
{
    platform.scriptRunner = runner;
    return platform;
}

int openDescriptors()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(bytes);
}

// A record line as WSJT-X writes it for a QSO with 'call' that began a minute before 'end' (UTC).
QByteArray qsoLine(const char* call, const QDateTime& end)
{
    const QDateTime start = end.addSecs(-60);
    const auto field = [](const char* name, const QString& value) {
        return QByteArray("<") + name + ':' + QByteArray::number(value.size()) + '>' + value.toLatin1() + ' ';
    };
    return field("call", QString::fromLatin1(call)) + field("mode", QStringLiteral("FT8"))
        + field("qso_date", start.toString(QStringLiteral("yyyyMMdd")))
        + field("time_on", start.toString(QStringLiteral("HHmmss")))
        + field("qso_date_off", end.toString(QStringLiteral("yyyyMMdd")))
        + field("time_off", end.toString(QStringLiteral("HHmmss"))) + "<eor>\n";
}

QDateTime nowUtc()
{
    return QDateTime::currentDateTimeUtc();
}

class WsjtxFileTest : public ::testing::Test {
protected:
    WsjtxFileTest() { settings().set(QStringLiteral("WSJTX directory"), folder.path()); }

    Settings& settings() { return *platform.settings; }
    QString allTxt() const { return folder.filePath(QStringLiteral("ALL.TXT")); }
    QString adifLog() const { return folder.filePath(QStringLiteral("wsjtx_log.adi")); }
    void writeBoth()
    {
        append(allTxt(), "2015-Jan-01 12:00  14.076 MHz  JT65\n");
        append(adifLog(), "WSJT-X ADIF Export<eoh>\n");
    }
    std::unique_ptr<WsjtxFile> make() { return std::make_unique<WsjtxFile>(platform.platform, shell, services); }

    // Waits until the handler of 'path' has seen 'events' change events in all, and has finished.
    void settle(const WsjtxFile& file, const QString& path, int events)
    {
        const QString changed = path + QStringLiteral(" changed");
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.lines().filter(changed).size() >= events; }, 10000));
        file.waitForHandlers();
        QCoreApplication::processEvents(); // what the handler handed to the GUI thread
    }

    test::LogCapture log;
    QTemporaryDir folder;
    test::TestPlatform platform;
    RecordingScriptRunner scripts;
    FileShell shell { withScripts(platform.platform, &scripts) };
    std::shared_ptr<FakeStationServices> services = std::make_shared<FakeStationServices>();
};

} // namespace

TEST_F(WsjtxFileTest, WatchesBothFilesAndStops)
{
    writeBoth();
    const int before = openDescriptors();
    auto file = make();
    EXPECT_TRUE(file->active());
    EXPECT_TRUE(log.contains(QStringLiteral("Notifications for ") + allTxt() + QStringLiteral(" created")));
    EXPECT_TRUE(log.contains(QStringLiteral("Notifications for ") + adifLog() + QStringLiteral(" created")));
    EXPECT_EQ(shell.info, (std::vector<std::optional<QString>> { kFound }));
    EXPECT_TRUE(platform.alerts.shown().empty());

    file->reply(-1);
    file->reply(3);
    file->stop();
    EXPECT_FALSE(file->active());
    EXPECT_EQ(shell.info.back(), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("Notifications for ") + allTxt() + QStringLiteral(" canceled")));
    EXPECT_TRUE(log.contains(QStringLiteral("Notifications for ") + adifLog() + QStringLiteral(" canceled")));
    EXPECT_EQ(openDescriptors(), before); // no file and no watch left open

    // Stopping again only clears the status text; a write is no longer noticed.
    file->stop();
    EXPECT_EQ(shell.info.size(), 3u);
    EXPECT_EQ(shell.info.back(), std::nullopt);
    EXPECT_EQ(log.lines().filter(QStringLiteral(" canceled")).size(), 2);
    append(allTxt(), "1200 -10 0.2 1500 # CQ K1ABC FN42\n");
    QTest::qWait(200);
    EXPECT_FALSE(log.contains(allTxt() + QStringLiteral(" changed")));
}

TEST_F(WsjtxFileTest, AFileDeletedOrRenamedIsWatchedAgainWhenWsjtxWritesANewOne)
{
    settings().set(QStringLiteral("Log QSOs"), true);
    struct Case {
        const char* name;
        bool allTxt; // else wsjtx_log.adi
        enum { Delete, Rename, RenameOver } how;
    };
    const QList<Case> cases {
        { "ALL.TXT deleted", true, Case::Delete },
        { "ALL.TXT renamed (rotated)", true, Case::Rename },
        { "ALL.TXT replaced in one step", true, Case::RenameOver },
        { "wsjtx_log.adi deleted", false, Case::Delete },
        { "wsjtx_log.adi renamed", false, Case::Rename },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        settings().set(QStringLiteral("WSJTX directory"), dir.path());
        const QString path = dir.filePath(QString::fromUtf8(c.allTxt ? "ALL.TXT" : "wsjtx_log.adi"));
        append(dir.filePath(QStringLiteral("ALL.TXT")), "2015-Jan-01 12:00  14.076 MHz  JT65\n");
        append(dir.filePath(QStringLiteral("wsjtx_log.adi")), "WSJT-X ADIF Export<eoh>\n<call:5>K0OLD <eor>\n");
        auto file = make();
        const qsizetype scriptsBefore = scripts.scripts().size();

        const QByteArray fresh = c.allTxt
            ? QByteArray("2015-Jan-01 12:01  7.076 MHz  JT9\n1201 -10 0.2 1500 @ CQ K1NEW FN42\n")
            : QByteArray("WSJT-X ADIF Export<eoh>\n") + qsoLine("K1NEW", nowUtc());
        if (c.how == Case::RenameOver) {
            const QString made = dir.filePath(QStringLiteral("made"));
            append(made, fresh);
            ASSERT_TRUE(::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()) == 0);
        } else {
            if (c.how == Case::Delete)
                ASSERT_TRUE(QFile::remove(path));
            else
                ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".1")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(path + QStringLiteral(" is gone")); }, 10000));
            append(path, fresh); // WSJT-X makes a new file at its next write
            ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(path + QStringLiteral(" is there again")); }, 10000));
            // A file that came back is no fault.
            const QStringList back = log.lines().filter(path + QStringLiteral(" is there again"));
            EXPECT_TRUE(back.size() == 1 && back.front().contains(QStringLiteral(" INFO "))) << back.join(u'\n').toStdString();
        }
        if (c.allTxt) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return file->cqList().size() == 1; }, 10000));
            EXPECT_EQ(file->cqList().at(0).value("Call"), QStringLiteral("K1NEW"));
            EXPECT_EQ(file->cqList().at(0).value("Band"), QStringLiteral("40m"));
            // And the new file goes on being watched.
            append(path, "1201 -11 0.2 1600 @ CQ K2NEW FN42\n");
            ASSERT_TRUE(QTest::qWaitFor([&] { return file->cqList().size() == 2; }, 10000));
        } else {
            // A new log after the old one went: its QSO ended after that.
            ASSERT_TRUE(QTest::qWaitFor([&] { return scripts.scripts().size() == scriptsBefore + 1; }, 10000));
            EXPECT_TRUE(scripts.scripts().back().contains(QStringLiteral("set call of newQSO to \"K1NEW\"")));
            append(path, qsoLine("K2NEW", nowUtc()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return scripts.scripts().size() == scriptsBefore + 2; }, 10000));
            EXPECT_TRUE(scripts.scripts().back().contains(QStringLiteral("set call of newQSO to \"K2NEW\"")));
        }
        file->waitForHandlers();
        EXPECT_TRUE(platform.alerts.shown().empty());
        EXPECT_TRUE(file->active());
        file->stop();
    }
}

TEST_F(WsjtxFileTest, AFileThatCantBeOpenedIsReportedOnceAndNothingIsWatched)
{
    struct Case {
        const char* name;
        bool allTxt;
        bool adifLog;
        QString failing;
    };
    const QList<Case> cases {
        { "ALL.TXT missing", false, true, QStringLiteral("ALL.TXT") },
        { "wsjtx_log.adi missing", true, false, QStringLiteral("wsjtx_log.adi") },
        { "both missing: only ALL.TXT is tried", false, false, QStringLiteral("ALL.TXT") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestPlatform fresh;
        test::LogCapture capture;
        QTemporaryDir dir;
        fresh.settings->set(QStringLiteral("WSJTX directory"), dir.path());
        if (c.allTxt)
            append(dir.filePath(QStringLiteral("ALL.TXT")), "\n");
        if (c.adifLog)
            append(dir.filePath(QStringLiteral("wsjtx_log.adi")), "\n");
        FileShell freshShell(fresh.platform);
        const int before = openDescriptors();
        WsjtxFile file(fresh.platform, freshShell, services);
        EXPECT_FALSE(file.active());
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_EQ(fresh.alerts.shown(),
            (std::vector<std::pair<QString, QString>> { { QStringLiteral("Can't open ") + c.failing, kPlease } }));
        EXPECT_EQ(capture.lines().filter(QStringLiteral("Can't open ")).size(), 1);
        EXPECT_TRUE(capture.contains(QStringLiteral("Can't open ") + dir.filePath(c.failing)));
        EXPECT_FALSE(capture.contains(QStringLiteral("Notifications for ")));
        EXPECT_TRUE(freshShell.info.empty()); // the status text keeps its value
        file.stop();
        EXPECT_EQ(freshShell.info, (std::vector<std::optional<QString>> { std::nullopt }));
        EXPECT_FALSE(capture.contains(QStringLiteral(" canceled")));
    }
}

TEST_F(WsjtxFileTest, TheDefaultFolderIsBelowTheHomeFolder)
{
    test::TempHome home;
    settings().remove(QStringLiteral("WSJTX directory"));
    settings().registerDefaults(registeredDefaults());
    const QString folderPath = expandTilde(defaultWsjtxDirectory());
    ASSERT_TRUE(folderPath.startsWith(home.path()));
    home.write(QStringLiteral(".local/share/WSJT-X/ALL.TXT"), "\n");
    home.write(QStringLiteral(".local/share/WSJT-X/wsjtx_log.adi"), "\n");
    auto file = make();
    EXPECT_TRUE(file->active());
    EXPECT_EQ(file->allTxtPath(), folderPath + QStringLiteral("/ALL.TXT"));
    EXPECT_TRUE(log.contains(QStringLiteral("Notifications for ") + folderPath + QStringLiteral("/ALL.TXT created")));
}

TEST_F(WsjtxFileTest, AnAllTxtLineAppendedReachesTheCqList)
{
    settings().set(QStringLiteral("Call"), QStringLiteral("w9xyz"));
    settings().set(QStringLiteral("Notification for own call"), true);
    writeBoth();
    auto file = make();
    append(allTxt(), "1200 -10 0.2 1500 # CQ K1ABC FN42\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->cqList().size() == 1; }, 10000));
    const QVariantMap& record = file->cqList().at(0);
    EXPECT_EQ(record.value("Call"), QStringLiteral("K1ABC"));
    EXPECT_EQ(record.value("Grid"), QStringLiteral("FN42"));
    EXPECT_EQ(record.value("Band"), QStringLiteral("20m"));
    EXPECT_EQ(record.value("Frequency"), QStringLiteral("14.076"));
    EXPECT_EQ(record.value("Offset"), QStringLiteral("1500"));
    EXPECT_TRUE(log.contains(QStringLiteral("Object = ")));
    // The file road's log tells how long the record took after its change event, not its uuid.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("Call book data added to CQ at ")); }, 10000));
    EXPECT_TRUE(log.contains(QStringLiteral("s. Main window in focus = false")));
    EXPECT_TRUE(log.contains(QStringLiteral("CQ displayed after ")));
    EXPECT_FALSE(log.contains(QStringLiteral("New CQ with uuid ")));

    // Three more lines of the same minute, one calling the operator: the period is read again as a whole,
    // the listed line is not added twice, and the new CQ calls come in file order.
    append(allTxt(),
        "1200 -12 0.1 900 @ CQ DX K2DEF FN43\n1200 -3 0.1 700 # W9XYZ K3GHI FN44\n"
        "1200 -8 0.1 600 # CQ K4JKL\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->cqList().size() == 3; }, 10000));
    settle(*file, allTxt(), 1);
    EXPECT_EQ(file->cqList().at(1).value("Call"), QStringLiteral("K2DEF"));
    EXPECT_EQ(file->cqList().at(1).value("Mode"), QStringLiteral("JT9"));
    EXPECT_EQ(file->cqList().at(2).value("Call"), QStringLiteral("K4JKL"));
    ASSERT_FALSE(shell.notifications.empty());
    EXPECT_EQ(shell.notifications.back(),
        (std::pair<QString, QString> { QStringLiteral("You are being called by K3GHI"), QString("") }));

    // A line that names the operator but not as the first word of the message (six words) notifies nobody.
    const size_t notified = shell.notifications.size();
    const int events = static_cast<int>(log.lines().filter(allTxt() + QStringLiteral(" changed")).size());
    append(allTxt(), "1201 -3 0.1 700 # W9XYZ\n");
    settle(*file, allTxt(), events + 1);
    EXPECT_EQ(shell.notifications.size(), notified);
}

TEST_F(WsjtxFileTest, ABadByteInTheNewestPeriodIsLoggedOnceAndTheRestListed)
{
    writeBoth();
    auto file = make();
    append(allTxt(), "1200 -10 0.2 1500 # CQ K1ABC FN42\n1200 -11 0.2 1600 # CQ K1\xff FN42\n");
    append(allTxt(), "1200 -12 0.2 1700 # CQ K2ABC FN42\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->cqList().size() == 2; }, 10000));
    for (int i = 0; i < 5; ++i) {
        const int events = static_cast<int>(log.lines().filter(allTxt() + QStringLiteral(" changed")).size());
        append(allTxt(), "1200 -1" + QByteArray::number(3 + i) + " 0.2 1800 # CQ K3ABC FN42\n");
        settle(*file, allTxt(), events + 1);
    }
    EXPECT_EQ(file->cqList().size(), 7);
    EXPECT_EQ(log.lines().filter(QStringLiteral("Skipped the line at byte")).size(), 1);
    EXPECT_TRUE(platform.alerts.shown().empty());
}

TEST_F(WsjtxFileTest, TheNewerFormThroughTheWatch)
{
    settings().set(QStringLiteral("Call"), QStringLiteral("w9xyz"));
    settings().set(QStringLiteral("Notification for own call"), true);
    append(allTxt(), "261217_1233      14.076 Rx JT65   -13  0.0  700 CQ K0OLD FN42\n");
    append(adifLog(), "WSJT-X ADIF Export<eoh>\n");
    auto file = make();
    append(allTxt(),
        "261217_123400     7.074 Rx FT8    -12 -0.0  700 CQ K1ABC FN42\n"
        "261217_123400     7.074 Tx FT8      0  0.0 1500 W9XYZ K4TX FN42\n"
        "261217_123400     7.074 Rx FT8    -15  0.0 1900 W9XYZ K3GHI FN44\n"
        "261217_123400     7.074 Rx FT8    -14 -0.0 1100 CQ DX G4XYZ IO91\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->cqList().size() == 2; }, 10000));
    settle(*file, allTxt(), 1);
    EXPECT_EQ(file->cqList().at(0).value("Call"), QStringLiteral("K1ABC"));
    EXPECT_EQ(file->cqList().at(1).value("Call"), QStringLiteral("G4XYZ"));
    EXPECT_EQ(file->cqList().at(1).value("Band"), QStringLiteral("40m"));
    EXPECT_EQ(file->cqList().at(1).value("Frequency"), QStringLiteral("7.074"));
    EXPECT_EQ(file->cqList().at(1).value("Time"), QStringLiteral("1234"));
    // The Rx line calling the operator notifies; the operator's own transmission does not.
    EXPECT_EQ(shell.notifications,
        (std::vector<std::pair<QString, QString>> {
            { QStringLiteral("You are being called by K3GHI"), QString("") } }));
}

TEST_F(WsjtxFileTest, ALoggedQsoIsHandedOnOnceThroughTheRealWatch)
{
    settings().set(QStringLiteral("Log QSOs"), true);
    writeBoth();
    auto file = make();
    append(adifLog(), "<call:5>K1ABC <gridsquare:4>FN42 <mode:4>JT65 <eor>\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripts.scripts().size() == 1; }, 10000));
    EXPECT_TRUE(scripts.scripts().at(0).contains(QStringLiteral("set call of newQSO to \"K1ABC\"")));
    int events = static_cast<int>(log.lines().filter(adifLog() + QStringLiteral(" changed")).size());

    // A record written only in part: the line before it is the one already handed on.
    append(adifLog(), "<call:5>K2DEF <grid");
    settle(*file, adifLog(), ++events);
    events = static_cast<int>(log.lines().filter(adifLog() + QStringLiteral(" changed")).size());
    EXPECT_EQ(scripts.scripts().size(), 1);

    append(adifLog(), "square:4>FN43 <eor>\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripts.scripts().size() == 2; }, 10000));
    EXPECT_TRUE(scripts.scripts().at(1).contains(QStringLiteral("set call of newQSO to \"K2DEF\"")));

    // "Log QSOs" off: the file is read, nothing is handed on.
    settings().set(QStringLiteral("Log QSOs"), false);
    events = static_cast<int>(log.lines().filter(adifLog() + QStringLiteral(" changed")).size());
    append(adifLog(), "<call:5>K3GHI <eor>\n");
    settle(*file, adifLog(), events + 1);
    EXPECT_EQ(scripts.scripts().size(), 2);
}

TEST_F(WsjtxFileTest, AWsjtxLogMadeAgainHandsOnOnlyTheQsosThatEndedAfterTheOldOneWent)
{
    // An older copy put back after the log was deleted, its last part written by a slow copier, then a new QSO
    // logged by WSJT-X into it; and WSJT-X's own erase followed by a new QSO.
    settings().set(QStringLiteral("Log QSOs"), true);
    writeBoth();
    append(adifLog(), qsoLine("K1OLD", nowUtc().addDays(-1)) + qsoLine("K2OLD", nowUtc().addSecs(-20 * 60)));
    auto file = make();
    const auto count = [&](const QString& text) { return log.lines().filter(text).size(); };
    const auto deleteLog = [&] {
        const qsizetype gone = count(adifLog() + QStringLiteral(" is gone"));
        ASSERT_TRUE(QFile::remove(adifLog()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return count(adifLog() + QStringLiteral(" is gone")) > gone; }, 10000));
    };
    const auto handedOn = [&](qsizetype count) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell.handedOn().size() >= static_cast<size_t>(count); }, 10000));
        QTest::qWait(300); // room for a hand-on too many
        file->waitForHandlers();
        QStringList calls;
        for (const auto& [call, failure] : shell.handedOn())
            calls.append(call);
        return calls;
    };

    // Made whole elsewhere (while the old file is there, so it is another file) and moved into place once the
    // old one is gone, so that one event reads all of it.
    const QString copy = folder.filePath(QStringLiteral("copy.adi"));
    append(copy, "WSJT-X ADIF Export<eoh>\n");
    deleteLog();
    const QDateTime deleted = nowUtc();
    append(copy,
        qsoLine("K1OLD", deleted.addDays(-1)) + qsoLine("K2OLD", deleted.addSecs(-20 * 60))
            + qsoLine("K3NEW", deleted.addSecs(1)));
    ASSERT_TRUE(QFile::rename(copy, adifLog()));
    EXPECT_EQ(handedOn(1), QStringList { QStringLiteral("K3NEW") });
    EXPECT_EQ(
        count(adifLog() + QStringLiteral(" was made again: 2 of its QSOs ended before the old file went away")), 1);

    // Written into the file made again later: an old QSO still copied in is passed over, a new one isn't.
    append(adifLog(), qsoLine("K4OLD", deleted.addSecs(-60 * 60)));
    append(adifLog(), qsoLine("K5NEW", nowUtc()));
    EXPECT_EQ(handedOn(2), (QStringList { QStringLiteral("K3NEW"), QStringLiteral("K5NEW") }));
    EXPECT_EQ(count(QStringLiteral(" was made again: 1 of its QSOs")), 1);

    // WSJT-X's "Erase wsjtx_log.adi", then a QSO: handed on.
    deleteLog();
    append(adifLog(), "WSJT-X ADIF Export<eoh>\n" + qsoLine("K6NEW", nowUtc()));
    EXPECT_EQ(handedOn(3), (QStringList { QStringLiteral("K3NEW"), QStringLiteral("K5NEW"), QStringLiteral("K6NEW") }));
    EXPECT_EQ(count(QStringLiteral("passed over")), 2);
    EXPECT_EQ(scripts.scripts().size(), 3);
}

namespace {

// The calls of the QSO scripts run so far, in order.
QStringList loggedCalls(const RecordingScriptRunner& runner)
{
    static const QRegularExpression call(QStringLiteral("set call of newQSO to \"([^\"]*)\""));
    QStringList calls;
    for (const QString& script : runner.scripts())
        calls.append(call.match(script).captured(1));
    return calls;
}

} // namespace

// A wsjtx_log.adi put back after it was deleted (a backup, a sync tool) holds the newest QSOs again, within the
// allowance for clocks: those handed on in this run are not handed on again, also by an interface object made
// after the one that handed them on; a QSO logged into the file afterwards is handed on once.
TEST_F(WsjtxFileTest, ARestoredLogHandsOnNoQsoOfThisRunAgain)
{
    settings().set(QStringLiteral("Log QSOs"), true);
    writeBoth();
    Wsjtx selector(platform.platform, shell, [this](qlonglong) { return services; });
    selector.start();
    const QByteArray handedOnBefore = qsoLine("K1ABC", nowUtc().addSecs(-60));
    append(adifLog(), handedOnBefore);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripts.scripts().size() == 1; }, 10000));
    selector.stop();
    selector.start(); // a settings change

    const QString backup = folder.filePath(QStringLiteral("backup.adi"));
    ASSERT_TRUE(QFile::copy(adifLog(), backup));
    const auto goneEvents = [&] { return log.lines().filter(adifLog() + QStringLiteral(" is gone")).size(); };
    const qsizetype gone = goneEvents();
    ASSERT_TRUE(QFile::remove(adifLog()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return goneEvents() > gone; }, 10000));
    const int events = static_cast<int>(log.lines().filter(adifLog() + QStringLiteral(" changed")).size());
    ASSERT_TRUE(QFile::rename(backup, adifLog()));
    settle(*selector.wsjtxFile(), adifLog(), events + 1);
    EXPECT_EQ(scripts.scripts().size(), 1);
    EXPECT_EQ(log.lines().filter(QStringLiteral("INFO")).filter(QStringLiteral("The QSO with K1ABC")).size(), 1);

    append(adifLog(), qsoLine("K2NEW", nowUtc()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripts.scripts().size() == 2; }, 10000));
    QTest::qWait(300); // room for a hand-on too many
    selector.wsjtxFile()->waitForHandlers();
    EXPECT_EQ(loggedCalls(scripts), (QStringList { QStringLiteral("K1ABC"), QStringLiteral("K2NEW") }));
}

TEST_F(WsjtxFileTest, AQsoThatDidNotReachTheLoggingProgramIsToldToTheShell)
{
    settings().set(QStringLiteral("Log QSOs"), true);
    writeBoth();
    auto file = make();
    scripts.failing = true;
    append(adifLog(), qsoLine("K1BAD", nowUtc()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.handedOn().size() == 1; }, 10000));
    scripts.failing = false;
    append(adifLog(), qsoLine("K2ABC", nowUtc()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.handedOn().size() == 2; }, 10000));
    file->waitForHandlers();
    const auto handedOn = shell.handedOn();
    EXPECT_EQ(handedOn[0].first, QStringLiteral("K1BAD"));
    EXPECT_EQ(handedOn[0].second,
        std::optional<QString>(
            QStringLiteral("MacLoggerDX's script failed: MacLoggerDX got an error: not running (-600)")));
    EXPECT_EQ(handedOn[1].first, QStringLiteral("K2ABC"));
    EXPECT_EQ(handedOn[1].second, std::nullopt);
    EXPECT_EQ(scripts.scripts().size(), 2); // nothing is tried again
}

TEST_F(WsjtxFileTest, EveryQsoIsHandedOnOnceAcrossRestarts)
{
    // The file interface stopped and started by the selector (a settings change), or built anew on the
    // same files (a new launch): each then sees a touch, a record written in two parts, and two records in
    // one write.
    settings().set(QStringLiteral("Log QSOs"), true);
    append(allTxt(), "\n");
    append(adifLog(), "WSJT-X ADIF Export<eoh>\n<call:5>K0OLD <eor>\n");
    Wsjtx selector(platform.platform, shell, [this](qlonglong) { return services; });
    selector.start();
    append(adifLog(), "<call:5>K1AAA <eor>\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripts.scripts().size() == 1; }, 10000));

    QStringList expected { QStringLiteral("K1AAA") };
    const auto handOn = [&](const std::function<WsjtxFile&()>& restart, const QString& prefix) {
        WsjtxFile& file = restart();
        QFile touched(adifLog());
        ASSERT_TRUE(touched.open(QIODevice::ReadOnly));
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        append(adifLog(), "<call:5>" + prefix.toLatin1() + "1 <grid");
        append(adifLog(), "square:4>FN42 <eor>\n");
        expected.append(prefix + u'1');
        ASSERT_TRUE(QTest::qWaitFor([&] { return loggedCalls(scripts).size() == expected.size(); }, 10000));
        append(adifLog(), "<call:5>" + prefix.toLatin1() + "2 <eor>\n<call:5>" + prefix.toLatin1() + "3 <eor>\n");
        expected.append({ prefix + u'2', prefix + u'3' });
        ASSERT_TRUE(QTest::qWaitFor([&] { return loggedCalls(scripts).size() >= expected.size(); }, 10000));
        QTest::qWait(300); // room for a hand-on too many
        file.waitForHandlers();
        EXPECT_EQ(loggedCalls(scripts), expected);
    };

    handOn(
        [&]() -> WsjtxFile& {
            selector.stop();
            selector.start();
            return *selector.wsjtxFile();
        },
        QStringLiteral("K2AA"));
    selector.stop();
    std::unique_ptr<WsjtxFile> launched;
    handOn(
        [&]() -> WsjtxFile& {
            launched = make();
            return *launched;
        },
        QStringLiteral("K3AA"));
}

TEST(FileEventRunner, ChangesDuringARunMergeIntoOneFurtherRun)
{
    QSemaphore entered, release;
    std::atomic<int> runs = 0;
    FileEventRunner runner([&] {
        ++runs;
        entered.release();
        release.acquire();
    });
    runner.changed();
    entered.acquire();
    for (int i = 0; i < 5; ++i)
        runner.changed();
    release.release();
    entered.acquire(); // the one further run
    release.release();
    runner.waitForIdle();
    EXPECT_EQ(runs, 2);

    runner.changed(); // idle again: a new run
    entered.acquire();
    release.release();
    runner.waitForIdle();
    EXPECT_EQ(runs, 3);
}

TEST(ReadFailureAlert, OnceUntilTheFileReadsAgain)
{
    test::RecordingAlerts alerts;
    test::LogCapture log;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ALL.TXT"));
    ReadFailureAlert failure(&alerts);

    // Gone (deleted or renamed): its watch waits for the new one; nobody is alerted.
    failure.failed(path, QStringLiteral("gone"));
    EXPECT_TRUE(alerts.shown().empty());

    append(path, "\n");
    for (int i = 0; i < 3; ++i)
        failure.failed(path, QStringLiteral("can't be read"));
    EXPECT_EQ(
        alerts.shown(), (std::vector<std::pair<QString, QString>> { { QStringLiteral("can't be read"), kPlease } }));
    EXPECT_EQ(log.lines().filter(QStringLiteral(" ERROR ")).size(), 1);

    failure.passed();
    failure.failed(path, QStringLiteral("can't be read again"));
    EXPECT_EQ(alerts.shown().size(), 2u);
}
