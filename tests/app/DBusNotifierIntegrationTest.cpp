// Runs on a private session bus with dunst as the notification server (run-with-notification-server.sh).

#include "app/DBusNotifier.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kServer = QStringLiteral("org.freedesktop.Notifications");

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
