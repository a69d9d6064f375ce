// The D-Bus notifier where there is no bus to post on; the tests with a bus run on a private one
// (DBusNotifierIntegrationTest).

#include "app/DBusNotifier.h"
#include "TestSupport.h"

#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// Qt answers a call on a connection that isn't connected with a pending call that never finishes: a post
// that waited for it would stay for the life of the program, one for every new call on the band.
TEST(DBusNotifier, WithoutABusNothingIsPostedOrKept)
{
    struct Case {
        const char* what;
        std::function<QDBusConnection()> bus;
        const char* name; // the connection's name, to disconnect it after
    };
    const Case cases[] = {
        { "a bus address where no bus listens",
            [] {
                return QDBusConnection::connectToBus(
                    QStringLiteral("unix:path=/nonexistent/quellmark-bus"), QStringLiteral("quellmark-no-bus"));
            },
            "quellmark-no-bus" },
        { "a connection never made", [] { return QDBusConnection(QStringLiteral("quellmark-never-made")); }, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qm::test::LogCapture log;
        {
            const QDBusConnection bus = c.bus();
            ASSERT_FALSE(bus.isConnected());
            qm::DBusNotifier notifier(bus);
            int activations = 0;
            notifier.setActivationHandler([&] { ++activations; });
            QSignalSpy posted(&notifier, &qm::DBusNotifier::posted);
            for (int i = 0; i < 500; ++i)
                notifier.post({ QStringLiteral("K%1ABC calling CQ").arg(i), QStringLiteral("Call not worked before"),
                    QStringLiteral("Glass") });
            QTest::qWait(200);
            EXPECT_TRUE(notifier.findChildren<QDBusPendingCallWatcher*>().isEmpty());
            EXPECT_EQ(notifier.waiting(), 0);
            EXPECT_EQ(posted.count(), 0);
            EXPECT_TRUE(notifier.shown().isEmpty());
            notifier.removeAllDelivered();
            EXPECT_EQ(activations, 0);
        }
        EXPECT_EQ(log.lines().filter(QStringLiteral("Cannot post notification")).size(), 1)
            << log.lines().join('\n').toStdString();
        if (c.name)
            QDBusConnection::disconnectFromBus(QString::fromLatin1(c.name));
    }
}
