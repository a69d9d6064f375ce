// The words of a CQ call, the same on both roads: a UDP Decode message and a line of ALL.TXT (both of its
// forms), each taken through to the CQ list.

#include "TestSupport.h"
#include "WsjtxFakes.h"
#include "WsjtxMessageBuilder.h"
#include "wsjtx/AllTxtReader.h"
#include "wsjtx/CqIntake.h"
#include "wsjtx/SenderAddress.h"
#include "wsjtx/WsjtxRecords.h"
#include "wsjtx/WsjtxUDP.h"

#include <QElapsedTimer>
#include <QHostAddress>

#include <gtest/gtest.h>

using namespace qm;
namespace msg = qm::wsjtxmsg;

namespace {

struct WordsCase {
    const char* message;
    const char* call; // nullptr: no call, so nothing is listed
    const char* grid; // nullptr: no grid
};

// Every call sign holds a letter and a digit; a word after CQ lacking either directs the call, as a word of
// one or two characters does.
const WordsCase kCases[] = {
    { "CQ K1ABC FN42", "K1ABC", "FN42" },
    { "CQ K1ABC", "K1ABC", nullptr },
    { "CQ PJ4/K1XYZ", "PJ4/K1XYZ", nullptr }, // a compound call is sent without a grid
    { "CQ K1ABC/P FN42", "K1ABC/P", "FN42" },
    { "CQ DX K1ABC FN42", "K1ABC", "FN42" },
    { "CQ DX K1ABC", "K1ABC", nullptr },
    { "CQ DX PJ4/K1XYZ", "PJ4/K1XYZ", nullptr },
    { "CQ NA K1ABC FN42", "K1ABC", "FN42" },
    { "CQ D K1ABC FN42", "K1ABC", "FN42" },
    { "CQ 000 K1ABC FN42", "K1ABC", "FN42" },
    { "CQ 145 K1ABC FN42", "K1ABC", "FN42" },
    { "CQ POTA K4POT EM73", "K4POT", "EM73" },
    { "CQ POTA K4POT", "K4POT", nullptr },
    { "CQ SOTA G4XYZ IO91", "G4XYZ", "IO91" },
    { "CQ TEST W1AW FN31", "W1AW", "FN31" },
    { "CQ TEST W1AW", "W1AW", nullptr },
    { "CQ ASIA BV2XYZ PL05", "BV2XYZ", "PL05" },
    { "CQ ASIA BV2XYZ", "BV2XYZ", nullptr },
    { "CQ DX POTA K4POT EM73", "K4POT", "EM73" }, // directing words one after another
    { "CQ K1ABC DX", "K1ABC", nullptr }, // free text after the call: no locator, so no grid
    { "CQ K1ABC FN42AB", "K1ABC", "FN42AB" },
    { "CQ", nullptr, nullptr },
    { "CQ DX", nullptr, nullptr },
    { "CQ NA", nullptr, nullptr },
    { "CQ POTA", nullptr, nullptr },
    { "CQ TEST", nullptr, nullptr },
    { "CQ 000", nullptr, nullptr },
    { "CQ 145", nullptr, nullptr },
};

std::string described(const CqList& list)
{
    if (list.size() == 0)
        return "nothing listed";
    const QVariantMap& r = list.at(0);
    return QStringLiteral("Call %1, Grid %2")
        .arg(r.value(QStringLiteral("Call"), QStringLiteral("-")).toString(),
            r.value(QStringLiteral("Grid"), QStringLiteral("-")).toString())
        .toStdString();
}

void expectListed(const CqList& list, const WordsCase& c, const char* road)
{
    SCOPED_TRACE(road);
    if (!c.call) {
        EXPECT_EQ(list.size(), 0) << described(list);
        return;
    }
    ASSERT_EQ(list.size(), 1) << described(list);
    const QVariantMap& r = list.at(0);
    EXPECT_EQ(r.value(QStringLiteral("Call")), QString::fromLatin1(c.call)) << described(list);
    EXPECT_EQ(r.contains(QStringLiteral("Grid")), c.grid != nullptr) << described(list);
    if (c.grid) {
        EXPECT_EQ(r.value(QStringLiteral("Grid")), QString::fromLatin1(c.grid)) << described(list);
    }
}

class CqWordsTest : public ::testing::Test {
protected:
    CqWordsTest() { settings().set(QStringLiteral("WSJTX port"), -1); } // datagrams are handed in directly

    Settings& settings() { return *platform.settings; }

    // Through the datagram handler of the UDP interface.
    void udpRoad(const WordsCase& c)
    {
        WsjtxUDP udp(platform.platform, shell, services);
        const QByteArray sender = SenderAddress::fromEndpoint(QHostAddress::LocalHost, 2237);
        udp.receiveDatagram(msg::status(QStringLiteral("WSJT-X"), 14074000, QStringLiteral("FT8")), sender);
        udp.receiveDatagram(msg::decode(QStringLiteral("WSJT-X"), QString::fromLatin1(c.message)), sender);
        expectListed(udp.cqList(), c, "UDP decode");
    }

    // Through the reader of ALL.TXT and the intake of the file interface.
    void fileRoad(const WordsCase& c, const QString& file, const char* road)
    {
        const auto intake = std::make_shared<CqIntake>(settings(), shell, services);
        QElapsedTimer started;
        started.start();
        for (const QVariantMap& record : AllTxtReader::scanText(file).records)
            intake->takeFromFile(record, started);
        expectListed(intake->cqList(), c, road);
    }

    test::TestPlatform platform;
    test::RecordingShell shell;
    std::shared_ptr<test::FakeStationServices> services = std::make_shared<test::FakeStationServices>();
};

} // namespace

TEST_F(CqWordsTest, OneRuleOnBothRoads)
{
    for (const WordsCase& c : kCases) {
        SCOPED_TRACE(c.message);
        const QString message = QString::fromLatin1(c.message);
        udpRoad(c);
        fileRoad(c, QStringLiteral("261217_123415     7.074 Rx FT8    -12 -0.0  700 %1\n").arg(message), "ALL.TXT 2.x");
        fileRoad(c, QStringLiteral("2015-Jan-01 12:00  14.076 MHz  JT65\n1234 -10 0.2 1500 # %1\n").arg(message),
            "ALL.TXT before 2.0");
    }
}

TEST(CqWords, DirectingWords)
{
    for (const char* word : { "DX", "NA", "D", "POTA", "SOTA", "TEST", "ASIA", "000", "145", "<...>", "RR" })
        EXPECT_TRUE(isDirectedCallWord(QString::fromLatin1(word))) << word;
    for (const char* word : { "K1ABC", "PJ4/K1XYZ", "W1AW", "2E0ABC", "K1ABC/P", "3DA0XYZ" })
        EXPECT_FALSE(isDirectedCallWord(QString::fromLatin1(word))) << word;
}
