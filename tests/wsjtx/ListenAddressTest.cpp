/*
 * Checks how the text of the address setting becomes an address to bind to and, for multicast, a
 * group to join. Unset or blank text gives the local host without complaint, while text that is no
 * numeric address gives the local host and a problem message. A group address is never the bind
 * address: the bind goes to any address of the same family, IPv4 or IPv6.
 */
#include "wsjtx/ListenAddress.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(ListenAddress, WhereTheSettingSaysToListen)
{
    struct Case {
        std::optional<QString> setting;
        QHostAddress bind;
        QHostAddress group;
        // Whether a message about the setting is expected; its wording is not checked.
        bool problem;
    };
    const QHostAddress localHost(QHostAddress::LocalHost);
    const Case cases[] = {
        { std::nullopt, localHost, {}, false },
        { QStringLiteral("  "), localHost, {}, false },
        { QStringLiteral("127.0.0.2"), QHostAddress(QStringLiteral("127.0.0.2")), {}, false },
        { QStringLiteral("192.168.1.20"), QHostAddress(QStringLiteral("192.168.1.20")), {}, false },
        { QStringLiteral("0.0.0.0"), QHostAddress(QHostAddress::AnyIPv4), {}, false },
        { QStringLiteral(" 239.255.0.1 "), QHostAddress(QHostAddress::AnyIPv4),
            QHostAddress(QStringLiteral("239.255.0.1")), false },
        { QStringLiteral("224.0.0.1"), QHostAddress(QHostAddress::AnyIPv4), QHostAddress(QStringLiteral("224.0.0.1")),
            false },
        { QStringLiteral("ff15::1"), QHostAddress(QHostAddress::AnyIPv6), QHostAddress(QStringLiteral("ff15::1")),
            false },
        { QStringLiteral("localhost"), localHost, {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.value_or(QStringLiteral("(unset)")).toStdString());
        const ListenAddress at = ListenAddress::forSetting(c.setting);
        EXPECT_EQ(at.bind, c.bind);
        EXPECT_EQ(at.group, c.group);
        // A null group is how "no multicast" is expressed, so multicast() has to agree with it.
        EXPECT_EQ(at.multicast(), !c.group.isNull());
        EXPECT_EQ(at.problem.isEmpty(), !c.problem);
    }
}
