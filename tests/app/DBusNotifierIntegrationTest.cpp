// Runs on a private session bus with dunst as the notification server (run-with-notification-server.sh).

#include "TestSupport.h"
#include "app/DBusNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

namespace {

const QString kServer = QStringLiteral("org.freedesktop.Notifications");
const QString kServerPath = QStringLiteral("/org/freedesktop/Notifications");

bool waitForServer()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (bus && bus->isServiceRegistered(kServer))
            return true;
        QTest::qWait(100);
    }
    return false;
}

QString dunstctl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("dunstctl"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Runs the event loop until 'condition' holds, for at most 'ms'.
bool waitUntil(const std::function<bool()>& condition, int ms = 5000)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

int displayedCount()
{
    return dunstctl({ QStringLiteral("count"), QStringLiteral("displayed") }).toInt();
}

// Summaries and bodies of the notifications dunst has closed.
QStringList history()
{
    QStringList entries;
    const QJsonArray data = QJsonDocument::fromJson(dunstctl({ QStringLiteral("history") }).toUtf8())
                                .object()
                                .value(QStringLiteral("data"))
                                .toArray();
    for (const QJsonValue& group : data) {
        for (const QJsonValue& n : group.toArray()) {
            const QJsonObject o = n.toObject();
            entries.append(o.value(QStringLiteral("summary")).toObject().value(QStringLiteral("data")).toString()
                + QStringLiteral(" | ")
                + o.value(QStringLiteral("body")).toObject().value(QStringLiteral("data")).toString());
        }
    }
    return entries;
}

} // namespace

TEST(DBusNotifier, PostsToTheServerAndAClickActivates)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
        FAIL() << "no session bus: run this test through run-with-notification-server.sh";
    ASSERT_TRUE(waitForServer()) << "no notification server registered on the private bus";

    qm::DBusNotifier notifier;
    int activations = 0;
    notifier.setActivationHandler([&] { ++activations; });
    QSignalSpy posted(&notifier, &qm::DBusNotifier::posted);

    notifier.post({ QStringLiteral("K1ABC calling CQ on 20m JT65 (-12 dB)"), QStringLiteral("Call not worked before"),
        QStringLiteral("Glass") });
    ASSERT_TRUE(posted.wait(10000));
    const uint id = posted.at(0).at(0).toUInt();
    EXPECT_GT(id, 0u);
    EXPECT_TRUE(notifier.shown().contains(id));
    EXPECT_TRUE(waitUntil([] { return displayedCount() == 1; }));

    // The operator's click: dunst runs the notification's default action.
    dunstctl({ QStringLiteral("action"), QStringLiteral("0") });
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }));

    // Clearing closes what is still shown, without a click; the server keeps what it showed.
    notifier.post({ QStringLiteral("You are being called by DL1ABC"), QString(), QStringLiteral("Glass") });
    ASSERT_TRUE(posted.wait(10000));
    EXPECT_TRUE(waitUntil([] { return displayedCount() == 2; }));
    notifier.removeAllDelivered();
    EXPECT_TRUE(notifier.shown().isEmpty());
    EXPECT_TRUE(waitUntil([] { return displayedCount() == 0; }));
    EXPECT_TRUE(waitUntil([] { return history().size() == 2; }));
    const QStringList shown = history();
    EXPECT_TRUE(shown.contains(QStringLiteral("K1ABC calling CQ on 20m JT65 (-12 dB) | Call not worked before")))
        << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("You are being called by DL1ABC | "))) << shown.join('\n').toStdString();
    EXPECT_EQ(activations, 1);
}

TEST(DBusNotifier, WithoutAServerPostingIsHarmless)
{
    // A bus without the server's name: the post fails quietly and nothing activates.
    QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/quellmark-bus"), QStringLiteral("quellmark-no-bus"));
    qm::DBusNotifier notifier(none);
    int activations = 0;
    notifier.setActivationHandler([&] { ++activations; });
    QSignalSpy posted(&notifier, &qm::DBusNotifier::posted);
    notifier.post({ QStringLiteral("t"), QStringLiteral("b"), QString() });
    EXPECT_FALSE(posted.wait(300));
    EXPECT_TRUE(notifier.shown().isEmpty());
    EXPECT_EQ(activations, 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("quellmark-no-bus"));
}

namespace {

// A notification server that takes every post and answers none until told to.
class HoldingServer final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() != QLatin1String("Notify"))
            return false;
        message.setDelayedReply(true);
        std::lock_guard lock(m_mutex);
        m_held.push_back(message);
        return true;
    }

    int held() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_held.size());
    }

    // Answers every post held, each with an id of its own.
    void answerAll(const QDBusConnection& bus)
    {
        std::vector<QDBusMessage> held;
        {
            std::lock_guard lock(m_mutex);
            held.swap(m_held);
        }
        for (const QDBusMessage& message : held)
            bus.send(message.createReply(QVariant::fromValue(++m_lastId)));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<QDBusMessage> m_held;
    uint m_lastId = 0;
};

} // namespace

// A server that takes posts and doesn't answer (hung, or slow under a flood of new calls) would have every
// post wait for its answer: at most the cap of them wait, the rest are dropped and counted, and answers
// make room again.
TEST(DBusNotifierUnanswered, WaitingPostsStayWithinTheCapUntilTheServerAnswers)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
        FAIL() << "no session bus: run this test through run-with-notification-server.sh";
    const QString serverName = QStringLiteral("quellmark-holding-server");
    {
        QDBusConnection serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, serverName);
        HoldingServer server;
        ASSERT_TRUE(serverBus.registerVirtualObject(kServerPath, &server, QDBusConnection::SingleNode));
        ASSERT_TRUE(serverBus.registerService(kServer)) << serverBus.lastError().message().toStdString();
        ASSERT_TRUE(waitForServer());

        qm::test::LogCapture log;
        const QString dropLine = QStringLiteral("still waiting for the notification server's answer");
        qm::DBusNotifier notifier;
        QSignalSpy posted(&notifier, &qm::DBusNotifier::posted);
        const auto watchers = [&] { return int(notifier.findChildren<QDBusPendingCallWatcher*>().size()); };
        const auto flood = [&](int posts) {
            for (int i = 0; i < posts; ++i) {
                notifier.post({ QStringLiteral("K%1ABC calling CQ").arg(i), QString(), QString() });
                ASSERT_LE(notifier.waiting(), qm::DBusNotifier::kMaxWaiting);
                if (i % 50 == 0)
                    QCoreApplication::processEvents();
            }
        };
        constexpr int kCap = qm::DBusNotifier::kMaxWaiting;

        flood(500);
        EXPECT_EQ(notifier.waiting(), kCap);
        EXPECT_EQ(watchers(), kCap);
        EXPECT_EQ(notifier.dropped(), 500 - kCap);
        // The server gets the posts that went out and no more.
        EXPECT_TRUE(waitUntil([&] { return server.held() == kCap; })) << server.held();
        QTest::qWait(200);
        EXPECT_EQ(server.held(), kCap);
        EXPECT_EQ(posted.count(), 0);
        EXPECT_EQ(log.lines().filter(dropLine).size(), 1) << log.lines().join('\n').toStdString();

        // Its answers bring the count down, and posts go out again.
        server.answerAll(serverBus);
        EXPECT_TRUE(waitUntil([&] { return notifier.waiting() == 0 && watchers() == 0; }))
            << notifier.waiting() << " " << watchers();
        EXPECT_EQ(posted.count(), kCap);
        EXPECT_EQ(notifier.shown().size(), kCap);

        // A second flood is a burst of its own: logged once more.
        flood(kCap + 10);
        EXPECT_EQ(notifier.waiting(), kCap);
        EXPECT_EQ(notifier.dropped(), 500 - kCap + 10);
        EXPECT_EQ(log.lines().filter(dropLine).size(), 2);
        EXPECT_TRUE(waitUntil([&] { return server.held() == kCap; })) << server.held();
        server.answerAll(serverBus);
        EXPECT_TRUE(waitUntil([&] { return notifier.waiting() == 0 && watchers() == 0; }));
        EXPECT_EQ(posted.count(), 2 * kCap);
        EXPECT_EQ(log.lines().filter(QStringLiteral("Cannot post notification")).size(), 2);

        serverBus.unregisterObject(kServerPath);
        serverBus.unregisterService(kServer);
    }
    QDBusConnection::disconnectFromBus(serverName);
}
