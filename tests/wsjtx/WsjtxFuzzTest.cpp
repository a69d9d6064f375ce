/*
 * Feeds a seeded stream of damaged datagrams straight into one WsjtxUDP object. A status message
 * goes in first, then each round builds a datagram in one of four ways and hands it over. The
 * object, shell and services last for the whole run, so state left by one datagram meets the next.
 * Results are checked after waiting for the tasks in flight and the QSO logging.
 */
#include "TestSupport.h"
#include "WsjtxFakes.h"
#include "WsjtxMessageBuilder.h"
#include "wsjtx/SenderAddress.h"
#include "wsjtx/WsjtxUDP.h"

#include <QTest>

#include <gtest/gtest.h>

#include <random>

using namespace qm;
namespace msg = qm::wsjtxmsg;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDatagrams = 30000;
#else
constexpr int kDatagrams = 200000;
#endif

} // namespace

// Random, truncated and bit-flipped datagrams through the whole handler: nothing may crash, hang or leak,
// and the list stays within its bound.
TEST(WsjtxFuzz, DamagedDatagramsNeverCrash)
{
    test::TestPlatform platform;
    platform.settings->set(QStringLiteral("WSJTX port"), -1); // no socket: datagrams are handed in directly
    platform.settings->set(QStringLiteral("Log QSOs"), true);
    platform.settings->set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    platform.settings->set(QStringLiteral("Notification for own call"), true);
    test::RecordingShell shell;
    auto services = std::make_shared<test::FakeStationServices>();
    WsjtxUDP udp(platform.platform, shell, services);

    const QByteArray sender = SenderAddress::fromEndpoint(QHostAddress::LocalHost, 2237);
    udp.receiveDatagram(msg::status(QStringLiteral("WSJT-X"), 14076000), sender);

    msg::DecodeFields decode;
    decode.message = QStringLiteral("CQ DX K1ABC FN42");
    msg::QsoFields qso;
    const QList<QByteArray> valid = {
        msg::heartbeat(),
        msg::status(QStringLiteral("WSJT-X"), 7074000),
        msg::decode(decode),
        msg::clear(),
        msg::reply(decode),
        msg::qsoLogged(qso),
        msg::close(),
        msg::replay(),
        msg::decode(QStringLiteral("WSJT-X"), QStringLiteral("K1ABC W1AW -10")),
    };

    std::mt19937 random(20261217);
    // Gives 0 to n - 1, so n must be above zero. With the fixed seed the same datagrams come on
    // each run, and a failure can be repeated.
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int i = 0; i < kDatagrams; ++i) {
        QByteArray datagram;
        switch (i % 4) {
        case 0: { // a valid message cut short
            const QByteArray& whole = valid.at(below(static_cast<int>(valid.size())));
            // The + 1 lets the full length come up too, so lengths run from empty to uncut.
            datagram = whole.left(below(static_cast<int>(whole.size()) + 1));
            break;
        }
        case 1: { // a valid message with a few bytes changed after magic and schema (lengths included)
            datagram = valid.at(below(static_cast<int>(valid.size())));
            // One to three changes, which may hit the same byte twice. Offsets start at 8, so the
            // message must be longer than that.
            for (int flips = 1 + below(3); flips > 0; --flips)
                datagram[8 + below(static_cast<int>(datagram.size()) - 8)] = static_cast<char>(random());
            break;
        }
        case 2: { // noise from the first byte on
            for (int n = below(64); n > 0; --n)
                datagram.append(static_cast<char>(random()));
            break;
        }
        default: { // a valid header, then noise
            datagram = msg::MessageWriter(static_cast<quint32>(below(9))).bytes();
            for (int n = below(96); n > 0; --n)
                datagram.append(static_cast<char>(random()));
            break;
        }
        }
        // As 7 and 4 share no factor, cut senders meet all four kinds: rounds 0, 7, 14 and 21 are
        // kinds 0, 3, 2 and 1.
        const QByteArray from = (i % 7 == 0) ? sender.left(below(static_cast<int>(sender.size()) + 1)) : sender;
        udp.receiveDatagram(datagram, from);
        if (i % 1000 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return udp.intake().tasksInFlight() == 0; }, 60000));
    udp.waitForLoggedQsos();
    EXPECT_LE(udp.cqList().size(), 100);
    // Uncut QSO messages occur among the cut ones; an empty log would mean that even those were
    // dropped.
    EXPECT_FALSE(services->loggedQsos().empty());
}
