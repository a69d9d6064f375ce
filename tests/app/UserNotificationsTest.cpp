/*
 * Tests what the operator is told about stations calling CQ and about QSOs that weren't logged.
 * NotificationRule turns a record, the caller's items and the settings into a title and text, or
 * into nothing; UserNotifications passes such texts to a Notifier on the GUI thread;
 * QsoFailureText words the failures. The rule and the wording are tested as tables of input and
 * expected text. The posting tests use a notifier that keeps what it is given, and the test of a
 * click calls the handler that was installed in it.
 */
#include "app/UserNotifications.h"
#include "TestSupport.h"
#include "app/NotificationRule.h"
#include "app/QsoFailureText.h"
#include "platform/Notifier.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Stores what it is given and shows nothing. A test plays the operator's click by calling
// activation itself.
class RecordingNotifier final : public qm::Notifier {
public:
    void post(const qm::UserNotification& n) override
    {
        posted.push_back(n);
        // Recorded at the moment of the call and at the same index as the notification in posted,
        // since the thread can't be found out afterwards.
        postedOnGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    }
    void removeAllDelivered() override { ++removed; }
    void setActivationHandler(ActivationHandler handler) override { activation = std::move(handler); }

    std::vector<qm::UserNotification> posted;
    std::vector<bool> postedOnGuiThread;
    int removed = 0;
    ActivationHandler activation;
};

// A complete CQ record without any status key such as CallWorked, so every item in it counts as
// new until a test says otherwise.
QVariantMap cq(const QVariantMap& extra = {})
{
    QVariantMap r { { QStringLiteral("Call"), QStringLiteral("K1ABC") },
        { QStringLiteral("Band"), QStringLiteral("20m") }, { QStringLiteral("Mode"), QStringLiteral("JT65") },
        { QStringLiteral("dB"), QStringLiteral("-12") }, { QStringLiteral("Entity"), QStringLiteral("United States") },
        { QStringLiteral("CQ"), QStringLiteral("5") }, { QStringLiteral("ITU"), QStringLiteral("8") },
        { QStringLiteral("State"), QStringLiteral("MA") }, { QStringLiteral("Grid"), QStringLiteral("FN42") } };
    // insert replaces a value that is already there, so extra can change a field of the record as
    // well as add a status key.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// Switches on the named items and leaves the others as they are, so a test lists all the items it
// wants.
void enable(qm::Settings& s, const QStringList& items)
{
    for (const QString& item : items)
        s.set(QStringLiteral("Notifications for ") + item, true);
}

// Given as the caller's items, this list holds nothing back, and the settings and the record
// decide alone.
const QStringList kAll = qm::NotificationRule::items();

} // namespace

TEST(NotificationRule, EightRowsOfPhraseAndStatusKey)
{
    // Three settings select one of eight rows. The same choice fixes both the wording and the
    // status key that is looked up, so the two can't drift apart unnoticed.
    struct Case {
        bool notConfirmed, anyBand, anyMode;
        const char* phrase;
        const char* key;
    };
    // The key is the item, then Confirmed or Worked, then what narrows it. With notConfirmed
    // false, anyBand false and anyMode true that gives CallWorkedOnBand and the phrase "not worked
    // before on 20m". JT65 appears as "Digital" in the phrase, while the title keeps the mode
    // itself.
    const std::vector<Case> rows {
        { true, true, true, " not confirmed", "CallConfirmed" },
        { true, false, true, " not confirmed on 20m", "CallConfirmedOnBand" },
        { true, true, false, " not confirmed on Digital", "CallConfirmedOnMode" },
        { true, false, false, " not confirmed on 20m Digital", "CallConfirmedOnBandAndMode" },
        { false, true, true, " not worked before", "CallWorked" },
        { false, false, true, " not worked before on 20m", "CallWorkedOnBand" },
        { false, true, false, " not worked before on Digital", "CallWorkedOnMode" },
        { false, false, false, " not worked before on 20m Digital", "CallWorkedOnBandAndMode" },
    };
    for (const Case& c : rows) {
        // Fresh settings for each row, so that no switch carries over from the row before.
        qm::test::TestPlatform p;
        p.settings->set(QStringLiteral("Notifications not Confirmed"), c.notConfirmed);
        p.settings->set(QStringLiteral("Notifications Any Band"), c.anyBand);
        p.settings->set(QStringLiteral("Notifications Any Mode"), c.anyMode);
        enable(*p.settings, { QStringLiteral("Call") });
        // The record has no status key at all here, and a missing key counts as not worked or not
        // confirmed.
        const auto n = qm::NotificationRule::forCQ(cq(), kAll, *p.settings);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->text, QStringLiteral("Call") + QString::fromLatin1(c.phrase));
        EXPECT_EQ(n->title, QStringLiteral("K1ABC calling CQ on 20m JT65 (-12 dB)"));

        // The row's own key silences it; the same key with another suffix doesn't.
        EXPECT_FALSE(qm::NotificationRule::forCQ(cq({ { QString::fromLatin1(c.key), true } }), kAll, *p.settings))
            << c.key;
        // The value counts and not the presence of the key: false notifies just as a missing key
        // does.
        EXPECT_TRUE(qm::NotificationRule::forCQ(cq({ { QString::fromLatin1(c.key), false } }), kAll, *p.settings));
        EXPECT_TRUE(qm::NotificationRule::forCQ(
            cq({ { QString::fromLatin1(c.key) + QStringLiteral("X"), true } }), kAll, *p.settings));
    }
}

// An item appears in the text when its setting is on, the record has its key, the caller names it
// and its status key isn't true.
TEST(NotificationRule, ItemsCountByTheirSettingTheRecordAndTheCaller)
{
    struct Case {
        QStringList enabled;
        QVariantMap extra;
        QStringList caller;
        // Null where no notification is expected.
        const char* text;
    };
    // Names must match exactly, so "call" finds nothing. An Entity with an empty value still
    // counts, because its key is in the record, while IOTA has no key and drops out. The text
    // keeps an order of its own: a caller who names Grid and then CQ still gets "CQ and Grid".
    // With ITUWorked set, State, ITU and CQ shrink to "CQ and State".
    const std::vector<Case> cases {
        { {}, {}, kAll, nullptr },
        { kAll, {}, {}, nullptr },
        { kAll, {}, { QStringLiteral("Name"), QStringLiteral("call") }, nullptr },
        { kAll, {}, { QStringLiteral("IOTA") }, nullptr }, // the record has no IOTA
        { { QStringLiteral("Grid") }, {}, kAll, "Grid not worked before" },
        { kAll, { { QStringLiteral("Entity"), QString() } }, { QStringLiteral("Entity") }, "Entity not worked before" },
        { kAll, {}, { QStringLiteral("Call"), QStringLiteral("Entity") }, "Call and Entity not worked before" },
        { kAll, {}, { QStringLiteral("Grid"), QStringLiteral("CQ") }, "CQ and Grid not worked before" },
        { kAll, { { QStringLiteral("ITUWorked"), true } },
            { QStringLiteral("State"), QStringLiteral("ITU"), QStringLiteral("CQ") },
            "CQ and State not worked before" },
        { kAll, {}, { QStringLiteral("State"), QStringLiteral("ITU"), QStringLiteral("CQ") },
            "CQ, ITU and State not worked before" },
        { kAll, {}, kAll, "Call, Entity, CQ, ITU, State and Grid not worked before" },
    };
    for (const Case& c : cases) {
        qm::test::TestPlatform p;
        // With any band and any mode the status key has no suffix, which is why a row can silence
        // ITU with plain ITUWorked, and the texts end without a band or mode.
        p.settings->set(QStringLiteral("Notifications Any Band"), true);
        p.settings->set(QStringLiteral("Notifications Any Mode"), true);
        enable(*p.settings, c.enabled);
        const auto n = qm::NotificationRule::forCQ(cq(c.extra), c.caller, *p.settings);
        if (!c.text) {
            EXPECT_FALSE(n) << c.caller.join(',').toStdString();
            continue;
        }
        ASSERT_TRUE(n) << c.text;
        EXPECT_EQ(n->text, QString::fromLatin1(c.text));
    }
}

TEST(NotificationRule, ThreeItemsOnTheBandAndTitleWithoutMode)
{
    qm::test::TestPlatform p;
    p.settings->set(QStringLiteral("Notifications not Confirmed"), true);
    p.settings->set(QStringLiteral("Notifications Any Band"), true);
    enable(*p.settings, kAll);
    // Marks for worked, while the setting asks for confirmed. The rule looks for CQConfirmedOnMode
    // and ITUConfirmedOnMode, finds neither, and so names all three items.
    const QVariantMap worked { { QStringLiteral("CQWorked"), true }, { QStringLiteral("ITUWorked"), true } };
    auto n = qm::NotificationRule::forCQ(
        cq(worked), { QStringLiteral("CQ"), QStringLiteral("ITU"), QStringLiteral("State") }, *p.settings);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->text, QStringLiteral("CQ, ITU and State not confirmed on Digital"));

    QVariantMap noMode = cq();
    // Without a mode the title drops that word and its space: "on 20m (-12 dB)".
    noMode.remove(QStringLiteral("Mode"));
    n = qm::NotificationRule::forCQ(noMode, { QStringLiteral("Call") }, *p.settings);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->title, QStringLiteral("K1ABC calling CQ on 20m (-12 dB)"));
}

TEST(UserNotifications, PostsThroughTheNotifierWithTheSound)
{
    qm::test::TestPlatform p;
    RecordingNotifier notifier;
    qm::UserNotifications notifications(*p.settings, notifier);
    enable(*p.settings, { QStringLiteral("Call"), QStringLiteral("Entity") });

    notifications.sendNotificationForCQ(cq(), { QStringLiteral("Call"), QStringLiteral("Entity") });
    // Grid wasn't enabled, so this call posts nothing; three calls lead to two posts.
    notifications.sendNotificationForCQ(cq(), { QStringLiteral("Grid") });
    // An empty text doesn't hold a notification back: it is posted with its title alone.
    notifications.sendNotification(qm::NotificationRule::calledByTitle(QStringLiteral("DL1ABC")), QString());
    ASSERT_EQ(notifier.posted.size(), 2u);
    EXPECT_EQ(notifier.posted[0].title, QStringLiteral("K1ABC calling CQ on 20m JT65 (-12 dB)"));
    EXPECT_EQ(notifier.posted[0].body, QStringLiteral("Call and Entity not worked before on 20m Digital"));
    EXPECT_EQ(notifier.posted[0].soundName, QStringLiteral("Glass"));
    EXPECT_EQ(notifier.posted[1].title, QStringLiteral("You are being called by DL1ABC"));
    EXPECT_EQ(notifier.posted[1].body, QString());
}

TEST(UserNotifications, AWorkerCallPostsOnTheGuiThread)
{
    qm::test::TestPlatform p;
    RecordingNotifier notifier;
    qm::UserNotifications notifications(*p.settings, notifier);
    enable(*p.settings, { QStringLiteral("Call") });
    // The lambda refers to objects on this stack, which is all right because the test waits for
    // the thread before it goes on.
    std::unique_ptr<QThread> worker(
        QThread::create([&] { notifications.sendNotificationForCQ(cq(), { QStringLiteral("Call") }); }));
    worker->start();
    // Blocks the GUI thread without running its event loop, so a post handed over to that loop
    // can't have happened yet.
    worker->wait();
    // An entry here would mean that the worker had called the notifier directly, from its own
    // thread.
    EXPECT_TRUE(notifier.posted.empty());
    // Delivers the queued call, and the post then happens on this thread.
    QCoreApplication::processEvents();
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_TRUE(notifier.postedOnGuiThread[0]);
}

TEST(UserNotifications, AClickRaisesTheWindowAndRunsTheScript)
{
    qm::test::TestPlatform p;
    RecordingNotifier notifier;
    qm::UserNotifications notifications(*p.settings, notifier);
    int raised = 0;
    QStringList scripts;
    // Takes what raises the window and what runs a script as functions, so the test can count and
    // record them instead of doing either.
    notifications.becomeActivationHandler([&] { ++raised; }, [&](const QString& s) { scripts.append(s); });
    // Checked first, because calling an empty std::function throws.
    ASSERT_TRUE(notifier.activation);
    notifier.activation();
    notifier.activation();
    EXPECT_EQ(raised, 2);
    // QStringList(2, text) is a list with the same text twice, one script for each click.
    EXPECT_EQ(scripts,
        QStringList(2,
            QStringLiteral("tell application \"Quellmark\" to activate\n"
                           "tell application \"wsjtx\" to activate")));
}

TEST(QsoFailureText, NamesCallBandTimeAndReason)
{
    // Builds a QSO from pairs of texts. A field that isn't listed is missing from the map, not
    // empty, and the rows below depend on that.
    const auto qso = [](std::initializer_list<std::pair<const char*, const char*>> fields) {
        QVariantMap map;
        for (const auto& [key, value] : fields)
            map.insert(QString::fromLatin1(key), QString::fromLatin1(value));
        return map;
    };
    struct Case {
        QVariantMap qso;
        // Names the station as well, which the notification's text leaves out because its title
        // already has it.
        const char* summary;
        const char* text; // of the notification, the reason being "R"
    };
    // The time 080555 is cut to 08:05, without the seconds. A date and time that can't be read,
    // such as "yesterday" and "noon", are shown as they stand. Without a band the text starts with
    // "at", with neither band nor time it is the reason alone, and without a call the summary
    // speaks of an unknown station.
    const std::vector<Case> cases {
        { qso({ { "call", "K1ABC" }, { "band", "20M" }, { "qso_date", "20150101" }, { "time_on", "1234" } }),
            "K1ABC on 20M at 2015-01-01 12:34 UTC", "20M at 2015-01-01 12:34 UTC: R" },
        { qso({ { "call", "K1ABC" }, { "band", "20m" }, { "qso_date", "20261217" }, { "time_on", "080555" } }),
            "K1ABC on 20m at 2026-12-17 08:05 UTC", "20m at 2026-12-17 08:05 UTC: R" },
        { qso({ { "call", "K1ABC" }, { "band", "20m" } }), "K1ABC on 20m", "20m: R" },
        { qso({ { "call", "K1ABC" }, { "time_on", "1234" } }), "K1ABC at 12:34 UTC", "at 12:34 UTC: R" },
        { qso({ { "call", "K1ABC" }, { "qso_date", "yesterday" }, { "time_on", "noon" } }),
            "K1ABC at yesterday noon UTC", "at yesterday noon UTC: R" },
        { qso({ { "call", "K1ABC" } }), "K1ABC", "R" },
        { qso({}), "an unknown station", "R" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qm::QsoFailureText::summary(c.qso), QString::fromLatin1(c.summary));
        EXPECT_EQ(qm::QsoFailureText::notification(c.qso, QStringLiteral("R")).text, QString::fromLatin1(c.text));
    }
    const QVariantMap k1abc = cases.front().qso;
    EXPECT_EQ(qm::QsoFailureText::notification(k1abc, QStringLiteral("R")).title,
        QStringLiteral("QSO with K1ABC not logged"));
    // The last argument is the number of QSOs that failed. At 1 the line is about that one QSO; at
    // 3 it gives the number and describes the last one.
    EXPECT_EQ(qm::QsoFailureText::statusLine(k1abc, QStringLiteral("R"), 1),
        QStringLiteral("QSO with K1ABC on 20M at 2015-01-01 12:34 UTC not logged: R"));
    EXPECT_EQ(qm::QsoFailureText::statusLine(k1abc, QStringLiteral("R"), 3),
        QStringLiteral("3 QSOs not logged, the last with K1ABC on 20M at 2015-01-01 12:34 UTC: R"));
}
