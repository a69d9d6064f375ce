#include "wsjtx/QsoRepeats.h"
#include "TestSupport.h"
#include "wsjtx/WsjtxMessage.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qm;

namespace {

QsoLoggedMessage qso()
{
    QsoLoggedMessage m;
    m.id = QStringLiteral("WSJT-X");
    m.dxCall = QStringLiteral("K1ABC");
    m.dxGrid = QStringLiteral("FN42");
    m.dialFrequency = 14074000;
    m.mode = QStringLiteral("FT8");
    m.julianDayOn = 2461392;
    m.msOnSinceMidnight = 12 * 3600 * 1000;
    m.julianDay = 2461392;
    m.msSinceMidnight = 12 * 3600 * 1000 + 90 * 1000;
    return m;
}

} // namespace

// A QSO after one handed on: whether it is the same QSO again.
TEST(QsoRepeats, TheSameQsoIsCallBandModeStartAndEnd)
{
    struct Case {
        const char* name;
        std::function<void(QsoLoggedMessage&)> change;
        bool repeat;
    };
    const std::vector<Case> cases {
        { "the same message again", [](QsoLoggedMessage&) {}, true },
        { "another instance, report, power, comment or name",
            [](QsoLoggedMessage& m) {
                m.id = QStringLiteral("WSJT-X-2");
                m.reportSent = QStringLiteral("-03");
                m.txPower = QStringLiteral("5");
                m.comments = QStringLiteral("again");
                m.name = QStringLiteral("Ann");
            },
            true },
        { "another frequency on the band", [](QsoLoggedMessage& m) { m.dialFrequency = 14076000; }, true },
        { "a later QSO with the station",
            [](QsoLoggedMessage& m) {
                m.msOnSinceMidnight += 600000;
                m.msSinceMidnight += 600000;
            },
            false },
        { "another start", [](QsoLoggedMessage& m) { m.msOnSinceMidnight -= 15000; }, false },
        { "another end", [](QsoLoggedMessage& m) { m.msSinceMidnight += 15000; }, false },
        { "the same times a day later",
            [](QsoLoggedMessage& m) {
                ++m.julianDayOn;
                ++m.julianDay;
            },
            false },
        { "another band", [](QsoLoggedMessage& m) { m.dialFrequency = 7074000; }, false },
        { "another mode", [](QsoLoggedMessage& m) { m.mode = QStringLiteral("FT4"); }, false },
        { "another call", [](QsoLoggedMessage& m) { m.dxCall = QStringLiteral("K1ABD"); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QsoRepeats repeats;
        ASSERT_FALSE(repeats.isRepeat(qso()));
        QsoLoggedMessage next = qso();
        c.change(next);
        test::LogCapture log;
        EXPECT_EQ(repeats.isRepeat(next), c.repeat);
        EXPECT_EQ(log.lines().filter(QStringLiteral("INFO")).size(), c.repeat ? 1 : 0);
    }
}

TEST(QsoRepeats, TheRepeatIsLoggedAsSuch)
{
    QsoRepeats repeats;
    ASSERT_FALSE(repeats.isRepeat(qso()));
    test::LogCapture log;
    ASSERT_TRUE(repeats.isRepeat(qso()));
    ASSERT_TRUE(repeats.isRepeat(qso())); // every repeat
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("INFO")));
    const QString date = QDate::fromJulianDay(2461392).toString(QStringLiteral("yyyyMMdd"));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("The QSO with K1ABC on 20M in FT8 from %1 1200 to %1 1201 was "
                                                 "handed to the logging program already: this repeat of it is not")
                                      .arg(date)))
        << lines[0].toStdString();
}

TEST(QsoRepeats, TheOldestAreForgottenBeyondTheBound)
{
    QsoRepeats repeats;
    QsoLoggedMessage m = qso();
    for (qsizetype i = 0; i <= QsoRepeats::kMostRemembered; ++i) {
        m.dxCall = QStringLiteral("K%1").arg(i);
        ASSERT_FALSE(repeats.isRepeat(m));
    }
    m.dxCall = QStringLiteral("K0");
    EXPECT_FALSE(repeats.isRepeat(m)); // forgotten
    m.dxCall = QStringLiteral("K%1").arg(QsoRepeats::kMostRemembered);
    EXPECT_TRUE(repeats.isRepeat(m));
}
