#include "wsjtx/LookupStationServices.h"
#include "TestSupport.h"
#include "wsjtx/SenderAddress.h"

#include <gtest/gtest.h>

using namespace qm;

// The real services with no logging program and no call book chosen: what a fresh installation sees.
TEST(LookupStationServices, WithNothingChosen)
{
    test::TempHome home;
    test::TestPlatform platform;
    LookupStationServices services(platform.platform);
    ASSERT_EQ(platform.alerts.shown().size(), 1u); // the Logger's "No logger choosen"

    const QVariantMap entry = services.dxccData(QStringLiteral("K1ABC"));
    EXPECT_EQ(entry.value(QStringLiteral("Entity")), QString(""));
    EXPECT_EQ(entry.value(QStringLiteral("DXCC")).toInt(), 0);

    // The status query logs the record it is given: the sender's address goes there as text, never as
    // the zero bytes of a socket address.
    test::LogCapture log;
    const std::optional<QVariantMap> status = services.status({ { QStringLiteral("Call"), QStringLiteral("K1ABC") },
        { QStringLiteral("wsjtxHost"), SenderAddress::fromEndpoint(QHostAddress::LocalHost, 2237) } });
    EXPECT_TRUE(log.contains(QStringLiteral("wsjtxHost = 127.0.0.1:2237")));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QChar(0))) << line.toStdString();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->size(), 8);
    EXPECT_EQ(status->value(QStringLiteral("EntityConfirmedOnBandAndMode")), false);

    EXPECT_FALSE(services.callBookLookup(QStringLiteral("K1ABC")));
    EXPECT_TRUE(services.distance(QStringLiteral("EN52"), QStringLiteral("FN42")));
    EXPECT_TRUE(services.bearing(QStringLiteral("EN52"), QStringLiteral("FN42")).value_or(QString()).endsWith(u'°'));
    EXPECT_FALSE(services.distance(QStringLiteral("EN52"), QStringLiteral("FN4")));
    services.logQSO({ { QStringLiteral("call"), QStringLiteral("K1ABC") } }); // no program: nothing to write to
}
