#include "wsjtx/SenderIdentity.h"
#include "wsjtx/SenderAddress.h"

#include <gtest/gtest.h>

using namespace qm;

// Which sender a datagram is from: every address of this computer is 127.0.0.1 with the port as sent.
TEST(SenderIdentity, EveryAddressOfThisComputerIsOneSender)
{
    const SenderIdentity identity(
        { QHostAddress(QStringLiteral("192.168.1.20")), QHostAddress(QStringLiteral("127.0.0.1")),
            QHostAddress(QStringLiteral("fe80::1%2")), QHostAddress(QStringLiteral("2001:db8::20")) });
    const auto at = [](const char* address, quint16 port) {
        return SenderAddress::fromEndpoint(QHostAddress(QString::fromLatin1(address)), port);
    };
    const QByteArray thisComputer = at("127.0.0.1", 50000);
    struct Case {
        QByteArray sender;
        QByteArray identity;
    };
    const Case cases[] = {
        { at("127.0.0.1", 50000), thisComputer },
        { at("127.0.0.2", 50000), thisComputer }, // any loopback address
        { at("192.168.1.20", 50000), thisComputer }, // the network card's
        { at("::1", 50000), thisComputer },
        { at("::ffff:192.168.1.20", 50000), thisComputer },
        { at("fe80::1%3", 50000), thisComputer }, // the interface number doesn't count
        { at("2001:db8::20", 50000), thisComputer },
        { at("127.0.0.1", 50001), at("127.0.0.1", 50001) }, // another port, another sender
        { at("192.168.1.21", 50000), at("192.168.1.21", 50000) }, // another computer
        { at("2001:db8::21", 50000), at("2001:db8::21", 50000) },
        { QByteArray("\x02\x00", 2), QByteArray("\x02\x00", 2) }, // no socket address: as it stands
        { QByteArray(), QByteArray() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SenderAddress::endpointText(c.sender).toStdString());
        EXPECT_EQ(identity.of(c.sender), c.identity);
    }
    // Without this computer's list, only the loopback addresses are known to be its own.
    EXPECT_EQ(SenderIdentity().of(at("127.0.0.3", 50000)), thisComputer);
    EXPECT_EQ(SenderIdentity().of(at("192.168.1.20", 50000)), at("192.168.1.20", 50000));
}
