/*
 * Checks how a QSO already handed to the logging program is recognised when it comes again.
 * QsoRepeats::of turns a logged message or an ADIF record into a key, and isRepeat looks the key
 * up and, if it is new, remembers it in the same call. The order of calls therefore matters: the
 * first call with a key answers false and later ones true, until writeFailed or the bound on
 * remembered keys removes it.
 */
#include "wsjtx/QsoRepeats.h"
#include "TestSupport.h"
#include "wsjtx/WsjtxMessage.h"

#include <gtest/gtest.h>

#include <QDate>

#include <functional>
#include <optional>

using namespace qm;

namespace {

// The QSO the cases start from: 20 m, FT8, from 12:00:00 to 12:01:30 on one day. Days are Julian
// day numbers and times are milliseconds since midnight, so the end is 43200000 + 90000 =
// 43290000.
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
                // None of these fields is part of the key, so the QSO still compares equal.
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
                // Start and end move together by ten minutes, so the QSO is as long as before and
                // differs in its times alone.
                m.msOnSinceMidnight += 600000;
                m.msSinceMidnight += 600000;
            },
            false },
        { "another start", [](QsoLoggedMessage& m) { m.msOnSinceMidnight -= 15000; }, false },
        { "another end", [](QsoLoggedMessage& m) { m.msSinceMidnight += 15000; }, false },
        { "the same times a day later",
            [](QsoLoggedMessage& m) {
                // The milliseconds since midnight stay equal here, so the key has to carry the
                // days as well.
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
        // This call is also what makes the object remember the QSO; without it the next one would
        // have nothing to repeat.
        ASSERT_FALSE(repeats.isRepeat(QsoRepeats::of(qso())));
        QsoLoggedMessage next = qso();
        c.change(next);
        // Capturing starts after the first call, so the count below covers the second call alone.
        test::LogCapture log;
        EXPECT_EQ(repeats.isRepeat(QsoRepeats::of(next)), c.repeat);
        // A repeat leaves one INFO line, a new QSO none.
        EXPECT_EQ(log.lines().filter(QStringLiteral("INFO")).size(), c.repeat ? 1 : 0);
    }
}

TEST(QsoRepeats, TheRepeatIsLoggedAsSuch)
{
    QsoRepeats repeats;
    ASSERT_FALSE(repeats.isRepeat(QsoRepeats::of(qso())));
    test::LogCapture log;
    ASSERT_TRUE(repeats.isRepeat(QsoRepeats::of(qso())));
    ASSERT_TRUE(repeats.isRepeat(QsoRepeats::of(qso()))); // every repeat
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("INFO")));
    // The text shows readable values instead of the raw ones: 14074000 Hz appears as 20M, and the
    // end at 12:01:30 is cut to the minute, 1201.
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
    // With <= the loop adds kMostRemembered + 1 different keys, one more than fit, so the first of
    // them, K0, has to go.
    for (qsizetype i = 0; i <= QsoRepeats::kMostRemembered; ++i) {
        m.dxCall = QStringLiteral("K%1").arg(i);
        ASSERT_FALSE(repeats.isRepeat(QsoRepeats::of(m)));
    }
    m.dxCall = QStringLiteral("K0");
    EXPECT_FALSE(repeats.isRepeat(QsoRepeats::of(m))); // forgotten
    // The question about K0 remembered it again in a full list. The newest key of the loop must
    // survive that, as the oldest go first.
    m.dxCall = QStringLiteral("K%1").arg(QsoRepeats::kMostRemembered);
    EXPECT_TRUE(repeats.isRepeat(QsoRepeats::of(m)));
}

// A QSO counts as handed on while its write runs and once it reached the log; a failed write forgets it, so
// that the next copy is written, and forgets only that QSO.
TEST(QsoRepeats, AFailedWriteIsForgotten)
{
    QsoRepeats repeats;
    QsoLoggedMessage other = qso();
    other.dxCall = QStringLiteral("K2DEF");
    // Kept in a variable because the failure has to be reported with the same key that was asked
    // about.
    const QsoRepeats::Key failed = QsoRepeats::of(qso());
    ASSERT_FALSE(repeats.isRepeat(failed));
    ASSERT_FALSE(repeats.isRepeat(QsoRepeats::of(other)));
    EXPECT_TRUE(repeats.isRepeat(failed)); // a copy while the write runs
    repeats.writeFailed(failed);
    repeats.writeFailed(failed); // told twice: nothing more is forgotten
    // Answering false remembers the QSO anew, which is why the next call with it answers true.
    EXPECT_FALSE(repeats.isRepeat(failed)); // the next copy is written
    EXPECT_TRUE(repeats.isRepeat(failed)); // and the one after it, once that write runs, is not
    EXPECT_TRUE(repeats.isRepeat(QsoRepeats::of(other)));
}

// A wsjtx_log.adi record is the same QSO as another when call, band, mode, start and end agree; a record that
// doesn't say when the QSO began has no key, as it can't be told from another QSO with the station.
TEST(QsoRepeats, TheKeyOfAnAdifRecord)
{
    // This QSO runs over midnight, from 23:59:30 to 00:00:45 the next day, so a mix-up of the two
    // days would show in the key.
    const QVariantMap record { { QStringLiteral("call"), QStringLiteral("K1ABC") },
        { QStringLiteral("band"), QStringLiteral("20m") }, { QStringLiteral("mode"), QStringLiteral("FT8") },
        { QStringLiteral("qso_date"), QStringLiteral("20261218") },
        { QStringLiteral("time_on"), QStringLiteral("235930") },
        { QStringLiteral("qso_date_off"), QStringLiteral("20261219") },
        { QStringLiteral("time_off"), QStringLiteral("000045") } };
    // For a record the result is optional, unlike for a message, since a record may lack the
    // start.
    const std::optional<QsoRepeats::Key> key = QsoRepeats::of(record);
    ASSERT_TRUE(key);
    const qint64 day = QDate(2026, 12, 18).toJulianDay();
    // The band "20m" is put in capitals, as in the key of a message. The start is 86370000 ms into
    // its day and the end 45000 ms into the next.
    EXPECT_EQ(*key,
        (QsoRepeats::Key { QStringLiteral("K1ABC"), QStringLiteral("20M"), QStringLiteral("FT8"), day,
            (23 * 3600 + 59 * 60 + 30) * 1000, day + 1, 45 * 1000 }));

    struct Case {
        const char* name;
        std::function<void(QVariantMap&)> change;
        std::optional<bool> sameQso; // nothing: no key
    };
    // Without qso_date_off the end still falls on the right day: 000045 is earlier than the start,
    // 235930, so it is taken as the day after. The damaged time has hour 25, which gives no key
    // instead of a wrong one.
    const std::vector<Case> cases {
        { "other fields", [](QVariantMap& r) { r.insert(QStringLiteral("rst_sent"), QStringLiteral("-03")); }, true },
        { "the band in capitals", [](QVariantMap& r) { r.insert(QStringLiteral("band"), QStringLiteral("20M")); },
            true },
        { "the end without its date, past midnight", [](QVariantMap& r) { r.remove(QStringLiteral("qso_date_off")); },
            true },
        { "another end", [](QVariantMap& r) { r.insert(QStringLiteral("time_off"), QStringLiteral("000100")); },
            false },
        { "another call", [](QVariantMap& r) { r.insert(QStringLiteral("call"), QStringLiteral("K1ABD")); }, false },
        { "no time on", [](QVariantMap& r) { r.remove(QStringLiteral("time_on")); }, std::nullopt },
        { "no date", [](QVariantMap& r) { r.remove(QStringLiteral("qso_date")); }, std::nullopt },
        { "a damaged time", [](QVariantMap& r) { r.insert(QStringLiteral("time_on"), QStringLiteral("2599")); },
            std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own copy, so the record stays whole for the next case and for the
        // check after the loop.
        QVariantMap changed = record;
        c.change(changed);
        const std::optional<QsoRepeats::Key> other = QsoRepeats::of(changed);
        ASSERT_EQ(other.has_value(), c.sameQso.has_value());
        if (other) {
            EXPECT_EQ(*other == *key, *c.sameQso);
        }
    }
    // Without an end, the QSO ends where it began.
    QVariantMap startOnly = record;
    // Both fields go: a time_off left behind would still give the QSO an end of its own.
    startOnly.remove(QStringLiteral("qso_date_off"));
    startOnly.remove(QStringLiteral("time_off"));
    const std::optional<QsoRepeats::Key> started = QsoRepeats::of(startOnly);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->dayOff, started->dayOn);
    EXPECT_EQ(started->msOff, started->msOn);
}
