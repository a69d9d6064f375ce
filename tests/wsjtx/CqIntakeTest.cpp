#include "wsjtx/CqIntake.h"
#include "TestSupport.h"
#include "WsjtxFakes.h"
#include "platform/Dispatch.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace qm;
using qm::test::FakeStationServices;
using qm::test::RecordingShell;

namespace {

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

class CqIntakeTest : public ::testing::Test {
protected:
    CqIntakeTest() { settings().set(QStringLiteral("Grid"), QStringLiteral("EN52")); }

    Settings& settings() { return *platform.settings; }

    std::shared_ptr<CqIntake> makeIntake() { return std::make_shared<CqIntake>(settings(), shell, services); }

    // Lets every worker answer come back to the GUI thread.
    static void settle(CqIntake& intake)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return intake.tasksInFlight() == 0; }, 10000));
    }

    test::TestPlatform platform;
    RecordingShell shell;
    std::shared_ptr<FakeStationServices> services = std::make_shared<FakeStationServices>();
};

} // namespace

TEST_F(CqIntakeTest, FullRoadOfOneRecord)
{
    services->dxcc.insert(QStringLiteral("K1ABC"),
        { { QStringLiteral("Entity"), QStringLiteral("United States") }, { QStringLiteral("DXCC"), 291 },
            { QStringLiteral("CQ"), QStringLiteral("5") }, { QStringLiteral("ITU"), QStringLiteral("8") },
            { QStringLiteral("ExactCallsign"), false } });
    services->callBook.insert(QStringLiteral("K1ABC"),
        { { QStringLiteral("Name"), QStringLiteral("Ann") }, { QStringLiteral("State"), QStringLiteral("MA") },
            { QStringLiteral("CQ"), QStringLiteral("05") }, { QStringLiteral("Grid"), QStringLiteral("FN31") },
            { QStringLiteral("LoTW"), QStringLiteral("LoTW") } });
    test::LogCapture log;
    auto intake = makeIntake();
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
    EXPECT_EQ(done.value(QStringLiteral("Distance")), QStringLiteral("EN52->FN42 km"));
    EXPECT_EQ(done.value(QStringLiteral("Bearing")), QStringLiteral("42°"));

    // The second status query got a copy holding the first answer, so it skips Call.
    const auto queries = services->statusQueries();
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_FALSE(queries[0].contains(QStringLiteral("CallWorked")));
    EXPECT_TRUE(queries[1].contains(QStringLiteral("CallWorked")));
    EXPECT_EQ(queries[1].value(QStringLiteral("State")), QStringLiteral("MA"));

    ASSERT_EQ(shell.cqNotifications.size(), 2u);
    EXPECT_EQ(shell.cqNotifications[0].items, QStringList({ QStringLiteral("Call"), QStringLiteral("Entity") }));
    EXPECT_TRUE(shell.cqNotifications[0].record.contains(QStringLiteral("CallWorked")));
    EXPECT_EQ(shell.cqNotifications[1].items,
        QStringList({ QStringLiteral("CQ"), QStringLiteral("ITU"), QStringLiteral("State"), QStringLiteral("IOTA"),
            QStringLiteral("Grid") }));
    EXPECT_TRUE(shell.cqNotifications[1].record.contains(QStringLiteral("Distance")));
    EXPECT_EQ(shell.reloads, 3);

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
    EXPECT_EQ(services->lookedUp(), (std::vector<QString> { QStringLiteral("K1ABC"), QStringLiteral("K1ABC") }));
}

TEST_F(CqIntakeTest, CutKeepsTheNewestHundredAndDropsAnswersForCutRecords)
{
    services->heldCall = QStringLiteral("OLD1");
    services->callBook.insert(QStringLiteral("OLD1"), { { QStringLiteral("Name"), QStringLiteral("Old") } });
    auto intake = makeIntake();
    intake->take(cq(QStringLiteral("OLD1")));
    // Wait until the look-up of OLD1 is running (and held).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services->lookedUp().empty(); }, 10000));

    for (int i = 0; i < 100; ++i)
        intake->take(cq(QStringLiteral("C%1").arg(i)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return intake->tasksInFlight() == 1; }, 10000));
    ASSERT_EQ(intake->cqList().size(), 100);
    EXPECT_EQ(intake->cqList().at(0).value(QStringLiteral("Call")), QStringLiteral("C0"));
    EXPECT_EQ(intake->cqList().at(99).value(QStringLiteral("Call")), QStringLiteral("C99"));

    const auto notificationsBefore = shell.cqNotifications.size();
    services->held.release();
    settle(*intake);
    // The answer for the cut record finds it gone: no notification, no merge anywhere.
    EXPECT_EQ(shell.cqNotifications.size(), notificationsBefore);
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
    intake->retire();
    settle(*intake);
    EXPECT_TRUE(shell.cqNotifications.empty());
    EXPECT_FALSE(intake->cqList().at(0).contains(QStringLiteral("CallWorked")));

    // An intake destroyed while its workers run: their answers find nothing and are dropped.
    auto gone = makeIntake();
    gone->take(cq(QStringLiteral("W1AW")));
    gone.reset();
    qm::Dispatch::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shell.cqNotifications.empty());
}

TEST_F(CqIntakeTest, OwnCallCheck)
{
    settings().set(QStringLiteral("Call"), QStringLiteral("call1"));
    auto intake = makeIntake();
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
        settings().set(QStringLiteral("Notification for own call"), false);
        intake->checkOwnCall(QString::fromLatin1(text));
        EXPECT_TRUE(shell.notifications.empty()) << text;
    }
    settings().set(QStringLiteral("Notification for own call"), true);
    settings().remove(QStringLiteral("Call"));
    intake->checkOwnCall(QStringLiteral("CALL1 CALL2 FN42"));
    EXPECT_TRUE(shell.notifications.empty());
}
