/*
 * Checks how Wsjtx picks an interface from the "WSJTX interface" setting when start() runs: 0 or
 * no usable number reads files, 1 listens on UDP, and the other values tried start nothing. The
 * fixture points both interfaces at a temporary directory and at loopback with a system-chosen
 * port. Its factory notes the kind each start asks services for, so made shows the order of
 * starts. What runs follows the last start and not the present setting, so the order of setKind(),
 * stop() and start() matters in these tests.
 */
#include "TestSupport.h"
#include "WsjtxFakes.h"
#include "wsjtx/Wsjtx.h"
#include "wsjtx/WsjtxFile.h"
#include "wsjtx/WsjtxUDP.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace qm;
using qm::test::FakeStationServices;
using qm::test::RecordingShell;

namespace {

class WsjtxSelectorTest : public ::testing::Test {
protected:
    // The members exist before this body runs, so wsjtx is built before these settings are
    // written. That is early enough because the tests call start() later.
    WsjtxSelectorTest()
    {
        settings().set(QStringLiteral("WSJTX port"), 0); // the system picks a free port
        settings().set(QStringLiteral("WSJTX address"), QStringLiteral("127.0.0.1"));
        settings().set(QStringLiteral("WSJTX directory"), folder.path());
        for (const char* name : { "ALL.TXT", "wsjtx_log.adi" }) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    Settings& settings() { return *platform.settings; }
    void setKind(const QVariant& kind) { settings().set(QStringLiteral("WSJTX interface"), kind); }

    QTemporaryDir folder;
    test::TestPlatform platform;
    RecordingShell shell;
    std::vector<qlonglong> made; // the kinds the selector asked services for
    // Declared last, so it is destroyed first: it uses platform and shell, and its factory writes
    // to made.
    Wsjtx wsjtx { platform.platform, shell, [this](qlonglong kind) {
                     made.push_back(kind);
                     return std::make_shared<FakeStationServices>();
                 } };
};

} // namespace

TEST_F(WsjtxSelectorTest, IdleBeforeTheFirstStart)
{
    EXPECT_FALSE(wsjtx.interface());
    EXPECT_TRUE(wsjtx.cqList().isEmpty());
    // stop() and reply() have no interface to reach yet and must neither fail nor put anything on
    // the status line.
    wsjtx.stop();
    wsjtx.reply(0);
    EXPECT_EQ(wsjtx.wsjtxFile(), nullptr);
    EXPECT_EQ(wsjtx.wsjtxUDP(), nullptr);
    EXPECT_TRUE(shell.info.empty());
}

TEST_F(WsjtxSelectorTest, TheKindDecidesWhatStarts)
{
    struct Case {
        const char* name;
        QVariant setting;
        qlonglong kind;
        bool file;
        bool udp;
    };
    const QList<Case> cases {
        { "unset: files", QVariant(), 0, true, false },
        { "0: files", 0, 0, true, false },
        { "a text that is no number: files", QStringLiteral("UDP"), 0, true, false },
        { "1: UDP", 1, 1, false, true },
        { "2: none", 2, 2, false, false },
        { "-1: none", -1, -1, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setKind(c.setting);
        RecordingShell caseShell;
        Wsjtx selector(platform.platform, caseShell, [](qlonglong) { return std::make_shared<FakeStationServices>(); });
        selector.start();
        // The kind is reported as it was set, so 2 and -1 come back although they start nothing.
        EXPECT_EQ(selector.interface(), c.kind);
        EXPECT_EQ(selector.wsjtxFile() != nullptr, c.file);
        EXPECT_EQ(selector.wsjtxUDP() != nullptr, c.udp);
        if (c.file) {
            EXPECT_TRUE(selector.wsjtxFile()->active());
        }
        EXPECT_TRUE(selector.cqList().isEmpty());
        // Rows -1 and 7 both lie outside the empty list, and with no interface there is no list to
        // look in.
        selector.reply(-1);
        selector.reply(7);
        selector.stop();
        if (!c.file && !c.udp) {
            EXPECT_TRUE(caseShell.info.empty()); // nothing to stop
        }
    }
}

TEST_F(WsjtxSelectorTest, CqListIsTheLiveListOfTheRunningInterface)
{
    setKind(0);
    wsjtx.start();
    ASSERT_NE(wsjtx.wsjtxFile(), nullptr);
    // The addresses are compared, so cqList() must hand out the interface's own list and not a
    // copy.
    EXPECT_EQ(&wsjtx.cqList(), &wsjtx.wsjtxFile()->cqList());
    QFile allTxt(folder.filePath(QStringLiteral("ALL.TXT")));
    ASSERT_TRUE(allTxt.open(QIODevice::WriteOnly | QIODevice::Append));
    allTxt.write("1200 -10 0.2 1500 # CQ K1ABC FN42\n");
    allTxt.close();
    // The line was appended after start(), so it is picked up while this wait runs the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wsjtx.cqList().size() == 1; }, 10000));

    // Stopped, the list stays readable until the next start, which begins with an empty one.
    wsjtx.stop();
    EXPECT_FALSE(wsjtx.wsjtxFile()->active());
    EXPECT_EQ(wsjtx.cqList().size(), 1);
    wsjtx.start();
    EXPECT_TRUE(wsjtx.cqList().isEmpty());
    EXPECT_TRUE(wsjtx.wsjtxFile()->active());
}

TEST_F(WsjtxSelectorTest, SwitchingKindsGoesByTheKindOfTheLastStart)
{
    setKind(1);
    wsjtx.start();
    WsjtxUDP* udp = wsjtx.wsjtxUDP();
    ASSERT_NE(udp, nullptr);
    EXPECT_NE(udp->boundPort(), 0);

    // The operator switches to files: stop() still stops the UDP interface that runs.
    setKind(0);
    wsjtx.stop();
    EXPECT_EQ(udp->boundPort(), 0);
    wsjtx.start();
    EXPECT_EQ(wsjtx.interface(), 0);
    ASSERT_NE(wsjtx.wsjtxFile(), nullptr);
    EXPECT_EQ(wsjtx.wsjtxUDP(), udp); // kept, stopped, until a start with 1 replaces it
    EXPECT_EQ(&wsjtx.cqList(), &wsjtx.wsjtxFile()->cqList());

    // Two restarts in a row with 1: a new UDP object each time, each with an empty list.
    setKind(1);
    wsjtx.stop();
    // The setting is already 1 here, yet stop() reaches the file interface, because the last start
    // was with 0.
    EXPECT_FALSE(wsjtx.wsjtxFile()->active());
    wsjtx.start();
    wsjtx.stop();
    wsjtx.start();
    // Four starts ask for services four times: 1, 0, then 1 twice. The stops between them ask for
    // none.
    EXPECT_EQ(made, (std::vector<qlonglong> { 1, 0, 1, 1 }));
    ASSERT_NE(wsjtx.wsjtxUDP(), nullptr);
    EXPECT_NE(wsjtx.wsjtxUDP()->boundPort(), 0);
    EXPECT_TRUE(wsjtx.cqList().isEmpty());
    EXPECT_EQ(&wsjtx.cqList(), &wsjtx.wsjtxUDP()->cqList());
}
