/*
 * Drives CqIntake from the record it is given to the listed, enriched and notified CQ. Work is
 * split over threads: taking a record checks, lists and scrolls at once, while status and
 * call-book answers come from workers and are merged once the event loop runs. The tests therefore
 * take records, spin the loop until the task and retry counters reach zero, and then compare the
 * list, the queries the fake services recorded and the notifications the shell recorded. The last
 * test puts a real Logger on an SQLite file in place of the fake's status answers, to cover a
 * locked log.
 */
#include "wsjtx/CqIntake.h"
#include "TestSupport.h"
#include "WsjtxFakes.h"
#include "logger/Logger.h"
#include "platform/Dispatch.h"
#include "base/RegisteredDefaults.h"

#include <SQLiteCpp/Database.h>

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>

using namespace qm;
using qm::test::FakeStationServices;
using qm::test::RecordingListObserver;
using qm::test::RecordingShell;

namespace {

// Two calls with the same arguments give records that differ in "uuid" alone, which is what the
// duplicate tests rely on. Leaving out the grid leaves the key out of the map, whereas passing an
// empty string stores an empty value; the intake has to treat both alike.
QVariantMap cq(
    const QString& call, const QString& time = QStringLiteral("1200"), const std::optional<QString>& grid = {})
{
    QVariantMap r { { QStringLiteral("uuid"), QUuid::createUuid() }, { QStringLiteral("Time"), time },
        { QStringLiteral("dB"), QStringLiteral("-10") }, { QStringLiteral("Mode"), QStringLiteral("JT65") },
        { QStringLiteral("Band"), QStringLiteral("20M") }, { QStringLiteral("Call"), call } };
    if (grid)
        r.insert(QStringLiteral("Grid"), *grid);
    return r;
}

// The status queries of a real Logger on a log file; the other services of the fake.
class LogFileServices final : public StationServices {
public:
    LogFileServices(const Logger& logger, std::shared_ptr<FakeStationServices> rest)
        : m_logger(logger)
        , m_rest(std::move(rest))
    {
    }

    QVariantMap dxccData(const QString& call) const override { return m_rest->dxccData(call); }
    // Counts after the query has returned, so a test waiting on a counter knows that many queries
    // have finished, not merely started. An empty optional means the log could not be read, which
    // is different from an answer saying that nothing was worked.
    std::optional<QVariantMap> status(const QVariantMap& record) const override
    {
        std::optional<QVariantMap> answer = m_logger.Status(record);
        // Both branches are lvalues of the same type, so the increment reaches the chosen member
        // itself and not a temporary.
        ++(answer ? read : unread);
        return answer;
    }
    std::optional<QVariantMap> callBookLookup(const QString& call) const override
    {
        return m_rest->callBookLookup(call);
    }
    std::optional<QString> distance(const QString& from, const QString& to) const override
    {
        return m_rest->distance(from, to);
    }
    std::optional<QString> bearing(const QString& from, const QString& to) const override
    {
        return m_rest->bearing(from, to);
    }
    std::optional<QString> logQSO(const QVariantMap& qso) const override { return m_rest->logQSO(qso); }

    // Mutable because status() is const, atomic because workers raise the counters while the
    // test's thread polls them.
    mutable std::atomic<int> read { 0 };
    mutable std::atomic<int> unread { 0 };

private:
    // Held by reference, so the Logger must outlive this object and the workers that call it; the
    // test declares the Logger first for that reason.
    const Logger& m_logger;
    std::shared_ptr<FakeStationServices> m_rest;
};

class CqIntakeTest : public ::testing::Test {
protected:
    CqIntakeTest() { settings().set(QStringLiteral("Grid"), QStringLiteral("EN52")); }

    Settings& settings() { return *platform.settings; }

    // Hands over whatever "services" points to at the time of the call. A test that wants another
    // fake must replace the pointer before making the intake.
    std::shared_ptr<CqIntake> makeIntake() { return std::make_shared<CqIntake>(settings(), shell, services); }

    // Lets every worker answer come back to the GUI thread.
    static void settle(CqIntake& intake)
    {
        // qWaitFor runs the event loop while it waits, which a plain sleep would not, so queued
        // answers can be delivered. A time-out ends this helper but not the calling test, whose
        // later checks still run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return intake.tasksInFlight() == 0; }, 10000));
    }

    test::TestPlatform platform;
    RecordingShell shell;
    std::shared_ptr<FakeStationServices> services = std::make_shared<FakeStationServices>();
};

} // namespace

TEST_F(CqIntakeTest, FullRoadOfOneRecord)
{
    // The two sources disagree on purpose: zone "5" here against "05" in the call book, and the
    // call book's FN31 against FN42 in the decode. The final values thus show which source won for
    // each key.
    services->dxcc.insert(QStringLiteral("K1ABC"),
        { { QStringLiteral("Entity"), QStringLiteral("United States") }, { QStringLiteral("DXCC"), 291 },
            { QStringLiteral("CQ"), QStringLiteral("5") }, { QStringLiteral("ITU"), QStringLiteral("8") },
            { QStringLiteral("ExactCallsign"), false } });
    services->callBook.insert(QStringLiteral("K1ABC"),
        { { QStringLiteral("Name"), QStringLiteral("Ann") }, { QStringLiteral("State"), QStringLiteral("MA") },
            { QStringLiteral("CQ"), QStringLiteral("05") }, { QStringLiteral("Grid"), QStringLiteral("FN31") },
            { QStringLiteral("LoTW"), QStringLiteral("LoTW") } });
    test::LogCapture log;
    RecordingListObserver table; // outlives the intake, whose list tells it when it goes
    auto intake = makeIntake();
    intake->cqList().setObserver(&table);
    const QVariantMap record = cq(QStringLiteral("K1ABC"), QStringLiteral("1200"), QStringLiteral("FN42"));
    intake->take(record);

    // Stage 1 and the append happen at once, on this thread.
    ASSERT_EQ(intake->cqList().size(), 1);
    EXPECT_EQ(intake->cqList().at(0).value(QStringLiteral("Entity")), QStringLiteral("United States"));
    EXPECT_EQ(shell.scrolls, 1);
    settle(*intake);

    const QVariantMap& done = intake->cqList().at(0);
    EXPECT_EQ(done.value(QStringLiteral("Name")), QStringLiteral("Ann"));
    EXPECT_EQ(done.value(QStringLiteral("CQ")), QStringLiteral("05")); // the call book's zone replaces the entry's
    EXPECT_EQ(done.value(QStringLiteral("ITU")), QStringLiteral("8"));
    EXPECT_EQ(done.value(QStringLiteral("Grid")), QStringLiteral("FN42")); // the decode's locator wins
    EXPECT_EQ(done.value(QStringLiteral("LoTW")), QStringLiteral("LoTW"));
    EXPECT_EQ(done.value(QStringLiteral("CallWorked")), true);
    EXPECT_EQ(done.value(QStringLiteral("StateWorked")), true); // second status saw the call book's state
    // The fake builds its answer from its arguments, so the text proves both the locators used and
    // their order: the operator's first, then the station's.
    EXPECT_EQ(done.value(QStringLiteral("Distance")), QStringLiteral("EN52->FN42 km"));
    EXPECT_EQ(done.value(QStringLiteral("Bearing")), QStringLiteral("42°"));

    // The second status query got a copy holding the first answer, so it skips Call.
    const auto queries = services->statusQueries();
    // Asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_FALSE(queries[0].contains(QStringLiteral("CallWorked")));
    EXPECT_TRUE(queries[1].contains(QStringLiteral("CallWorked")));
    EXPECT_EQ(queries[1].value(QStringLiteral("State")), QStringLiteral("MA"));

    // The seven items are split over two notifications. Call and Entity can be judged from the
    // first status; the other five wait until the call book's data and the locator step are in,
    // which is why the second record already holds "Distance".
    ASSERT_EQ(shell.cqNotifications.size(), 2u);
    EXPECT_EQ(shell.cqNotifications[0].items, QStringList({ QStringLiteral("Call"), QStringLiteral("Entity") }));
    EXPECT_TRUE(shell.cqNotifications[0].record.contains(QStringLiteral("CallWorked")));
    EXPECT_EQ(shell.cqNotifications[1].items,
        QStringList({ QStringLiteral("CQ"), QStringLiteral("ITU"), QStringLiteral("State"), QStringLiteral("IOTA"),
            QStringLiteral("Grid") }));
    EXPECT_TRUE(shell.cqNotifications[1].record.contains(QStringLiteral("Distance")));
    // The table is told of the new row, of the first status and of the call book's data with the locator.
    const QStringList told { QStringLiteral("append 0-0"), QStringLiteral("change 0"), QStringLiteral("change 0") };
    // Two changes, not three: the call book's data and the distance reach the row in one merge, so
    // an observer redraws it once for both.
    EXPECT_EQ(table.changes, told);

    const QString uuid = record.value(QStringLiteral("uuid")).toUuid().toString(QUuid::WithoutBraces).toUpper();
    EXPECT_TRUE(log.contains(QStringLiteral("New CQ with uuid ") + uuid));
    EXPECT_TRUE(log.contains(QStringLiteral("QSL status added to CQ with uuid ") + uuid));
    EXPECT_TRUE(log.contains(QStringLiteral("Call book data added to CQ with uuid ") + uuid));
}

TEST_F(CqIntakeTest, DropsRecordsWithoutCallAndDuplicates)
{
    auto intake = makeIntake();
    QVariantMap noCall = cq(QStringLiteral("X"));
    noCall.remove(QStringLiteral("Call"));
    intake->take(noCall);
    EXPECT_EQ(intake->cqList().size(), 0);

    // Of the four records with a call taken from here on, the first and the one at 1201 are
    // listed. The 40M record and the one with an empty grid equal the first in the compared keys
    // and are dropped.
    intake->take(cq(QStringLiteral("K1ABC")));
    QVariantMap otherBand = cq(QStringLiteral("K1ABC"));
    otherBand.insert(QStringLiteral("Band"), QStringLiteral("40M"));
    intake->take(otherBand); // "Band" is not one of the duplicate keys
    QVariantMap emptyGrid = cq(QStringLiteral("K1ABC"), QStringLiteral("1200"), QString(""));
    intake->take(emptyGrid); // a missing "Grid" equals an empty one
    EXPECT_EQ(intake->cqList().size(), 1);
    intake->take(cq(QStringLiteral("K1ABC"), QStringLiteral("1201")));
    EXPECT_EQ(intake->cqList().size(), 2);
    settle(*intake);
    // Two look-ups for two listed records: a duplicate is dropped before any worker is started for
    // it.
    EXPECT_EQ(services->lookedUp(), (std::vector<QString> { QStringLiteral("K1ABC"), QStringLiteral("K1ABC") }));
}

TEST_F(CqIntakeTest, CutKeepsTheNewestHundredAndDropsAnswersForCutRecords)
{
    // The fake blocks the look-up of this call until "held" is released, which keeps one answer
    // pending while the list moves on.
    services->heldCall = QStringLiteral("OLD1");
    services->callBook.insert(QStringLiteral("OLD1"), { { QStringLiteral("Name"), QStringLiteral("Old") } });
    auto intake = makeIntake();
    intake->take(cq(QStringLiteral("OLD1")));
    // Wait until the look-up of OLD1 is running (and held).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services->lookedUp().empty(); }, 10000));

    // With OLD1 this makes 101 records, one more than the list keeps, so OLD1 falls out and C0
    // becomes row 0.
    for (int i = 0; i < 100; ++i)
        intake->take(cq(QStringLiteral("C%1").arg(i)));
    // One task left means the hundred others have finished and the held look-up is the sole one
    // pending. The notification count taken below therefore can't grow through the C records.
    ASSERT_TRUE(QTest::qWaitFor([&] { return intake->tasksInFlight() == 1; }, 10000));
    ASSERT_EQ(intake->cqList().size(), 100);
    EXPECT_EQ(intake->cqList().at(0).value(QStringLiteral("Call")), QStringLiteral("C0"));
    EXPECT_EQ(intake->cqList().at(99).value(QStringLiteral("Call")), QStringLiteral("C99"));

    const auto notificationsBefore = shell.cqNotifications.size();
    services->held.release();
    settle(*intake);
    // The answer for the cut record finds it gone: no notification, no merge anywhere.
    EXPECT_EQ(shell.cqNotifications.size(), notificationsBefore);
    // OLD1 alone has a call-book entry, so a "Name" in any row would mean its answer was merged
    // into a record that isn't its own, for instance by a stale row number.
    for (const QVariantMap& r : intake->cqList().records())
        EXPECT_FALSE(r.contains(QStringLiteral("Name")));
}

TEST_F(CqIntakeTest, CallBookGridOnlyWhenTheRecordHasNone)
{
    services->callBook.insert(QStringLiteral("K1ABC"), { { QStringLiteral("Grid"), QStringLiteral("FN31") } });
    auto intake = makeIntake();
    intake->take(cq(QStringLiteral("K1ABC")));
    settle(*intake);
    EXPECT_EQ(intake->cqList().at(0).value(QStringLiteral("Grid")), QStringLiteral("FN31"));
    EXPECT_EQ(intake->cqList().at(0).value(QStringLiteral("Distance")), QStringLiteral("EN52->FN31 km"));

    // No call-book answer: no second status query, yet the locator step and its notification still come.
    auto second = makeIntake();
    second->take(cq(QStringLiteral("W1XYZ"), QStringLiteral("1200"), QStringLiteral("EM10")));
    settle(*second);
    // The fake is shared by both intakes: two queries came from K1ABC, whose call-book answer led
    // to a second one, and one from W1XYZ.
    EXPECT_EQ(services->statusQueries().size(), 3u);
    EXPECT_EQ(second->cqList().at(0).value(QStringLiteral("Distance")), QStringLiteral("EN52->EM10 km"));
    EXPECT_EQ(shell.cqNotifications.back().items.first(), QStringLiteral("CQ"));

    // Without an operator locator there is no distance or bearing.
    settings().remove(QStringLiteral("Grid"));
    auto third = makeIntake();
    third->take(cq(QStringLiteral("W2XYZ"), QStringLiteral("1200"), QStringLiteral("EM10")));
    settle(*third);
    EXPECT_FALSE(third->cqList().at(0).contains(QStringLiteral("Distance")));
    EXPECT_FALSE(third->cqList().at(0).contains(QStringLiteral("Bearing")));
}

TEST_F(CqIntakeTest, RetiredIntakeDropsLateAnswers)
{
    auto intake = makeIntake();
    intake->take(cq(QStringLiteral("K1ABC")));
    // No event is processed between taking and retiring, so no answer can have been delivered yet.
    // The record stays listed and the task counter still has to fall to zero, or settle() would
    // time out.
    intake->retire();
    settle(*intake);
    EXPECT_TRUE(shell.cqNotifications.empty());
    EXPECT_FALSE(intake->cqList().at(0).contains(QStringLiteral("CallWorked")));

    // An intake destroyed while its workers run: their answers find nothing and are dropped.
    auto gone = makeIntake();
    gone->take(cq(QStringLiteral("W1AW")));
    gone.reset();
    // The order matters: first the workers finish and post their answers, then the loop delivers
    // them. The other way round, answers could still be on their way and the check below would
    // pass without having tested anything.
    qm::Dispatch::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shell.cqNotifications.empty());
}

TEST_F(CqIntakeTest, OwnCallCheck)
{
    // Lower case on purpose. "CALL1" in a message matches this setting and "call1" doesn't, so the
    // setting is compared in upper case while the message is taken as it stands.
    settings().set(QStringLiteral("Call"), QStringLiteral("call1"));
    auto intake = makeIntake();
    // A message counts when it has three words and the own call comes first; the second word is
    // then the caller. Having the own call in second place, as in "CALL2 CALL1 FN42", means
    // someone else is addressed.
    const std::pair<const char*, const char*> cases[] = {
        { "CALL1 CALL2 FN42", "CALL2" },
        { "CALL1 CALL2 -12", "CALL2" },
        { "CALL2 CALL1 FN42", nullptr },
        { "CALL1 CALL2", nullptr }, // two words
        { "call1 CALL2 FN42", nullptr },
        { "CQ CALL1 FN42", nullptr },
    };
    for (const auto& [text, caller] : cases) {
        shell.notifications.clear();
        settings().set(QStringLiteral("Notification for own call"), true);
        intake->checkOwnCall(QString::fromLatin1(text));
        if (!caller) {
            EXPECT_TRUE(shell.notifications.empty()) << text;
            continue;
        }
        ASSERT_EQ(shell.notifications.size(), 1u) << text;
        EXPECT_EQ(
            shell.notifications[0].first, QStringLiteral("You are being called by ") + QString::fromLatin1(caller));
        EXPECT_EQ(shell.notifications[0].second, QString(""));
        shell.notifications.clear();
        // The same intake and text with the switch off must stay silent, so the setting has to
        // take effect without making a new intake.
        settings().set(QStringLiteral("Notification for own call"), false);
        intake->checkOwnCall(QString::fromLatin1(text));
        EXPECT_TRUE(shell.notifications.empty()) << text;
    }
    settings().set(QStringLiteral("Notification for own call"), true);
    settings().remove(QStringLiteral("Call"));
    intake->checkOwnCall(QStringLiteral("CALL1 CALL2 FN42"));
    EXPECT_TRUE(shell.notifications.empty());
}

TEST_F(CqIntakeTest, UnreadableStatusRaisesNoNotificationAndIsAskedAgain)
{
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        // Queries beyond the end of this list are readable: an empty list reads at once, and {
        // false } fails the first query and reads the second.
        std::initializer_list<bool> readable; // whether each status query in turn reads the log
        bool callBook; // the call book answers, so its task asks a second status query
        // One pause per repeat, so the length of the list bounds the number of repeats. Two pauses
        // allow three queries for a record whose first one fails: 1 + 2.
        QList<milliseconds> pauses;
        int queries; // status queries asked in all
        bool notified; // the seven items were notified, each once, all after an answer
    };
    const Case cases[] = {
        { "read at once", {}, false, { milliseconds(50) }, 1, true },
        { "first unreadable, read when asked again", { false }, false, { milliseconds(50) }, 2, true },
        { "never readable: asked a bounded number of times", { false, false, false }, false,
            { milliseconds(10), milliseconds(10) }, 3, false },
        { "second unreadable, read when asked again", { true, false }, true, { milliseconds(50) }, 3, true },
        // The pause outlasts the call-book task, whose query reads everything: no need to ask again.
        { "first unreadable, the call-book task's query reads", { false }, true, { milliseconds(3000) }, 2, true },
    };
    const QStringList allItems = { "Call", "Entity", "CQ", "ITU", "State", "IOTA", "Grid" };
    for (const Case& c : cases) {
        // A fresh fake per case resets both the recorded queries and the script of readable
        // answers. The shell is shared by the cases, so its notifications are cleared separately.
        services = std::make_shared<FakeStationServices>();
        if (c.callBook)
            services->callBook.insert(QStringLiteral("K1ABC"), { { QStringLiteral("State"), QStringLiteral("MA") } });
        services->readLog(c.readable);
        shell.cqNotifications.clear();
        test::LogCapture log;
        auto intake = makeIntake();
        // Set before the record is taken, so that its first failed query already finds these
        // pauses.
        intake->setStatusRetryPauses(c.pauses);
        intake->take(cq(QStringLiteral("K1ABC"), QStringLiteral("1200"), QStringLiteral("FN42")));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return intake->tasksInFlight() == 0 && intake->statusRetriesWaiting() == 0; }, 20000))
            << c.name;

        EXPECT_EQ(int(services->statusQueries().size()), c.queries) << c.name;
        QStringList notified;
        for (const auto& n : shell.cqNotifications) {
            notified += n.items;
            // The fake's answer holds "CallWorked": a notification without it came from no answer.
            EXPECT_TRUE(n.record.contains(QStringLiteral("CallWorked"))) << c.name;
        }
        // The items are joined in order of arrival, so one that is missing, repeated or out of
        // order makes the lists differ.
        EXPECT_EQ(notified, c.notified ? allItems : QStringList()) << c.name;
        EXPECT_EQ(intake->cqList().at(0).contains(QStringLiteral("CallWorked")), c.notified) << c.name;
        EXPECT_EQ(log.contains(QStringLiteral(": the log could not be read")), !c.notified) << c.name;
    }
}

TEST_F(CqIntakeTest, RecordThatLeftTheListIsNotAskedAgain)
{
    services->readLog({ false });
    auto intake = makeIntake();
    intake->setStatusRetryPauses({ std::chrono::milliseconds(50) });
    intake->take(cq(QStringLiteral("K1ABC")));
    // The list must be cleared while the repeat is pending, after the first query failed and
    // before the pause of 50 ms has run out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return intake->statusRetriesWaiting() == 1; }, 10000));
    intake->cqList().clear(); // as a Clear message from its WSJT-X instance does
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return intake->tasksInFlight() == 0 && intake->statusRetriesWaiting() == 0; }, 10000));
    // The retry wakes, no longer finds its record and ends without asking; the count stays at the
    // first query.
    EXPECT_EQ(services->statusQueries().size(), 1u);
    EXPECT_TRUE(shell.cqNotifications.empty());
}

TEST_F(CqIntakeTest, LogLockedByItsProgramThenReleased)
{
    // A log in which all eight calling stations were worked. Its program takes the write lock, as while it
    // writes a QSO, and holds it longer than the busy time-out.
    settings().registerDefaults(registeredDefaults());
    // Declared before the database connection, so it is destroyed later: the connection closes
    // before the folder and the log in it are removed.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("log.sqlite"));
    SQLite::Database program(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    program.exec("CREATE TABLE logbook (id INTEGER PRIMARY KEY, dxccadif INTEGER, callsign TEXT, cq TEXT, itu TEXT,"
                 " state TEXT, iota TEXT, locator TEXT, band TEXT, mode TEXT, qsl TEXT, eqsl TEXT, lotwqsl TEXT);");
    // Fills in K0AA to K7AA, the calls taken below, with the band and mode that cq() gives by
    // default.
    for (int i = 0; i < 8; ++i)
        program.exec(QStringLiteral("INSERT INTO logbook (dxccadif, callsign, band, mode) VALUES (291, 'K%1AA', "
                                    "'20m', 'JT65');")
                         .arg(i)
                         .toStdString());
    const Logger logger(platform.platform, QStringLiteral("RUMlog"), path);
    const auto logFile = std::make_shared<LogFileServices>(logger, services);
    test::LogCapture log;
    // Built directly because makeIntake() would pass the fake, whose status answers never touch
    // the file.
    auto intake = std::make_shared<CqIntake>(settings(), shell, logFile);
    // In SQLite's default rollback-journal mode an exclusive transaction keeps other connections
    // from reading as well as writing. A lighter write lock would still let the Logger read, and
    // no query would fail.
    program.exec("BEGIN EXCLUSIVE;");

    for (int i = 0; i < 8; ++i)
        intake->take(cq(QStringLiteral("K%1AA").arg(i)));
    // Compared with >= because repeats may already have added failures by the time the condition
    // is polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logFile->unread >= 8; }, 60000));
    EXPECT_TRUE(shell.cqNotifications.empty()); // nothing was read, so nothing is new
    program.exec("COMMIT;");

    // True for an empty list as well, so the size is checked separately below.
    const auto allAnswered = [&] {
        for (const QVariantMap& record : intake->cqList().records())
            if (!record.contains(QStringLiteral("CallWorked")))
                return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(allAnswered, 60000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return intake->tasksInFlight() == 0 && intake->statusRetriesWaiting() == 0; }, 60000));
    EXPECT_EQ(intake->cqList().size(), 8);
    // Each record's notifications cover the seven items once, all raised from what the log says.
    QHash<QString, QStringList> items;
    for (const auto& n : shell.cqNotifications) {
        // Collected per call because the workers of eight records finish in no fixed order, while
        // the order within one record is fixed.
        items[n.call] += n.items;
        // Every call is in the log, so the value must be true. A false one would mean that the
        // failed read was taken for "not worked".
        EXPECT_EQ(n.record.value(QStringLiteral("CallWorked")), true) << n.call.toStdString();
    }
    EXPECT_EQ(items.size(), 8);
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        EXPECT_EQ(it.value(), QStringList({ "Call", "Entity", "CQ", "ITU", "State", "IOTA", "Grid" }))
            << it.key().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Can't read ") + path + QStringLiteral(": busy")));
    // A locked file must be reported as busy and not be mistaken for a log without its table.
    EXPECT_FALSE(log.contains(QStringLiteral("Can't find DB table")));
}
