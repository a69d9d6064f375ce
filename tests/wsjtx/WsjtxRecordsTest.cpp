/*
 * Checks how decoded WSJT-X messages become the key and value records used elsewhere, and how a
 * sender's address is packed into bytes and shown as text. Decodes and logged contacts pass
 * through small helpers for band, date, time, mode, and call and grid, which are tested alone
 * first and then through the finished records. A decode's record also carries the sender's address
 * bytes, which can be turned back into an address and port. Bad input gives empty text, a missing
 * key or an empty optional.
 */
#include "wsjtx/WsjtxRecords.h"
#include "wsjtx/SenderAddress.h"

#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

#include <ctime>

using namespace qm;

TEST(WsjtxRecords, BandsAtTheirBounds)
{
    // Pairs such as 199999 and 200000, or 50999999 and 51000000, pin a limit from both sides: the
    // upper value already belongs to the next band. There is no "unknown" answer, so 0 falls in
    // the lowest band and the largest 64-bit value in the highest.
    const std::pair<quint64, const char*> cases[] = {
        { 0, "2190M" },
        { 199999, "2190M" },
        { 200000, "630M" },
        { 1999999, "160M" },
        { 2000000, "80M" },
        { 5999999, "60M" },
        { 7074000, "40M" },
        { 10136000, "30M" },
        { 14076000, "20M" },
        { 18100000, "17M" },
        { 21076000, "15M" },
        { 24915000, "12M" },
        { 28076000, "10M" },
        { 50999999, "6M" },
        { 51000000, "4M" },
        { 99999999, "4M" },
        { 100000000, "2M" },
        { ~0ull, "2M" },
    };
    for (const auto& [hz, name] : cases)
        EXPECT_EQ(getBand(hz), QString::fromLatin1(name)) << hz;
}

TEST(WsjtxRecords, JulianDaysAreUtcDatesInEveryZone)
{
    const QByteArray oldTz = qgetenv("TZ");
    // The zones run from twelve hours behind UTC to fourteen ahead. The sign in Etc names is
    // inverted, so Etc/GMT+12 is the one behind.
    for (const char* zone : { "Etc/GMT+12", "America/Los_Angeles", "UTC", "Asia/Kolkata", "Pacific/Kiritimati" }) {
        qputenv("TZ", zone);
        // Changing TZ alone may not reach the C library's cached zone; tzset makes it read the
        // variable again.
        tzset();
        EXPECT_EQ(dateFromJd(2440588), QStringLiteral("19700101")) << zone;
        EXPECT_EQ(dateFromJd(2440589), QStringLiteral("19700102")) << zone;
        // A whole Julian day number means noon UTC. Noon on 1 January 2015 is already 02:00 on 2
        // January in Kiritimati, so a conversion through local time would give the wrong date
        // there.
        EXPECT_EQ(dateFromJd(2457024), QStringLiteral("20150101")) << zone;
    }
    // qgetenv returns an empty array both for an unset and for an empty variable, so both are
    // restored as unset.
    if (oldTz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    // Needed after the restore as well, or later tests in this process could run with the last
    // zone of the loop.
    tzset();
    // Julian days begin at noon, so midnight lies half a day before 2440588.
    EXPECT_EQ(jdFromDate(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)), 2440587.5);
    // 1.8e19 is beyond the signed 64-bit maximum of about 9.2e18, and NaN fails every range
    // comparison. Both must give empty text, not a date from an out-of-range cast.
    EXPECT_EQ(dateFromJd(1.8e19), QString("")); // a 64-bit day number far beyond any calendar
    EXPECT_EQ(dateFromJd(std::numeric_limits<double>::quiet_NaN()), QString(""));
}

TEST(WsjtxRecords, CallAndGridRule)
{
    // Counting words does not settle the rule: "CQ CALL1 FN42" gives a call and a grid, while "CQ
    // DX CALL1", also three words, gives a call and no grid.
    struct Case {
        const char* text;
        const char* call; // nullptr: not set
        const char* grid;
    } cases[] = {
        { "CQ CALL1 FN42", "CALL1", "FN42" },
        { "CQ DX CALL1 FN42", "CALL1", "FN42" },
        { "CQ 000 CALL1 FN42", "CALL1", "FN42" },
        { "CQ DX CALL1", "CALL1", nullptr },
        { "CQ CALL1", "CALL1", nullptr },
        { "CQ 145 CALL1 FN42", "CALL1", "FN42" },
        { "CQ   DX \t CALL1    FN42", "CALL1", "FN42" },
        { "CQ\u00a0CALL1\u2003FN42", "CALL1", "FN42" }, // Unicode space separators split too
        { "CQ POTA CALL1 FN42", "CALL1", "FN42" },
        { "CQ", nullptr, nullptr },
    };
    for (const Case& c : cases) {
        // Read as UTF-8 because the table holds a no-break space and an em space; as Latin-1 their
        // bytes would turn into other characters.
        const CallAndGrid found = callAndGrid(QString::fromUtf8(c.text));
        EXPECT_EQ(found.call.has_value(), c.call != nullptr) << c.text;
        EXPECT_EQ(found.grid.has_value(), c.grid != nullptr) << c.text;
        // EXPECT carries on after a failure, so both sides are checked again before the optional
        // is dereferenced.
        if (found.call && c.call) {
            EXPECT_EQ(*found.call, QString::fromLatin1(c.call)) << c.text;
        }
        if (found.grid && c.grid) {
            EXPECT_EQ(*found.grid, QString::fromLatin1(c.grid)) << c.text;
        }
    }
    const QString lineBreak = QStringLiteral("A\nB C");
    const WordViews words = splitWordViews(lineBreak);
    // ASSERT, because the indexed reads below need two words. The line break stays inside the
    // first word: unlike tabs and Unicode spaces, it does not split.
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words.at(0), u"A\nB");
    EXPECT_EQ(words.at(1), u"C");
    EXPECT_TRUE(isCqCall(QStringLiteral("CQ K1ABC")));
    // Only the leading capitals "CQ" count: no space need follow, lower case does not match, and
    // text shorter than two characters is false.
    EXPECT_TRUE(isCqCall(QStringLiteral("CQDX")));
    EXPECT_FALSE(isCqCall(QStringLiteral("cq K1ABC FN42")));
    EXPECT_FALSE(isCqCall(QStringLiteral("C")));
    EXPECT_FALSE(isCqCall(QString()));
}

TEST(WsjtxRecords, CqRecordFromADecode)
{
    const QByteArray sender = SenderAddress::fromEndpoint(QHostAddress::LocalHost, 2237);
    DecodeMessage d;
    d.id = QStringLiteral("WSJT-X");
    // 45296000 ms is 12:34:56; the record keeps hours and minutes only, "1234".
    d.time = 45296000;
    d.snr = -7;
    d.deltaTime = 0.4;
    d.deltaFrequency = 1500;
    d.mode = QStringLiteral("#");
    d.message = QStringLiteral("CQ DX K1ABC FN42");
    const QVariantMap r = cqRecordFromDecode(d, sender, QStringLiteral("20M"));
    // The type is checked because a QUuid and its text form are different variants.
    EXPECT_EQ(r.value(QStringLiteral("uuid")).typeId(), QMetaType::QUuid);
    EXPECT_EQ(r.value(QStringLiteral("wsjtxHost")).toByteArray(), sender);
    EXPECT_EQ(r.value(QStringLiteral("Time")), QStringLiteral("1234"));
    // The signal report is stored twice: as text under "dB" and as a number under "snr".
    EXPECT_EQ(r.value(QStringLiteral("dB")), QStringLiteral("-7"));
    EXPECT_EQ(r.value(QStringLiteral("snr")).toLongLong(), -7);
    // Keys are case-sensitive. "Mode" holds the translated name, while "mode" keeps the raw mark
    // that a Reply has to send back.
    EXPECT_EQ(r.value(QStringLiteral("Mode")), QStringLiteral("JT65"));
    EXPECT_EQ(r.value(QStringLiteral("Band")), QStringLiteral("20M"));
    EXPECT_EQ(r.value(QStringLiteral("Call")), QStringLiteral("K1ABC"));
    EXPECT_EQ(r.value(QStringLiteral("Grid")), QStringLiteral("FN42"));
    EXPECT_EQ(r.value(QStringLiteral("message")), d.message);
    EXPECT_EQ(r.value(QStringLiteral("mode")), QStringLiteral("#"));

    const std::pair<const char*, const char*> modes[]
        = { { "#", "JT65" }, { "@", "JT9" }, { "~", nullptr }, { "", nullptr } };
    for (const auto& [mark, mode] : modes) {
        d.mode = QString::fromLatin1(mark);
        const QVariantMap m = cqRecordFromDecode(d, sender, QString());
        // An unknown or empty mark leaves the "Mode" key out altogether; it is not stored as empty
        // text.
        EXPECT_EQ(m.contains(QStringLiteral("Mode")), mode != nullptr) << mark;
        if (mode) {
            EXPECT_EQ(m.value(QStringLiteral("Mode")), QString::fromLatin1(mode));
        }
    }
    // Midnight must keep its leading zeros and come out as four digits.
    d.time = 0;
    EXPECT_EQ(cqRecordFromDecode(d, sender, QString()).value(QStringLiteral("Time")), QStringLiteral("0000"));
    // The last millisecond of the day is cut down to the minute, not rounded up to 2400.
    EXPECT_EQ(hourMinuteText(86399999), QStringLiteral("2359"));
}

TEST(WsjtxRecords, QsoRecordFromQsoLogged)
{
    QsoLoggedMessage q;
    q.julianDay = 2457024;
    q.msSinceMidnight = 45296000;
    q.dxCall = QStringLiteral("K1ABC");
    q.dxGrid = QStringLiteral("FN42");
    q.dialFrequency = 14076000;
    q.mode = QStringLiteral("#");
    q.reportSent = QStringLiteral("-13");
    q.reportReceived = QStringLiteral("-11");
    q.txPower = QStringLiteral("5");
    q.comments = QStringLiteral("tnx");
    q.name = QStringLiteral("Ann");
    const QVariantMap r = qsoRecordFromLogged(q);
    // Comparing whole maps means an extra key fails as surely as a missing one. With the separate
    // start fields not set here, qso_date and time_on come from julianDay and msSinceMidnight.
    const QVariantMap expected {
        { QStringLiteral("call"), QStringLiteral("K1ABC") },
        { QStringLiteral("gridsquare"), QStringLiteral("FN42") },
        { QStringLiteral("mode"), QStringLiteral("JT65") },
        { QStringLiteral("rst_sent"), QStringLiteral("-13") },
        { QStringLiteral("rst_rcvd"), QStringLiteral("-11") },
        { QStringLiteral("qso_date"), QStringLiteral("20150101") },
        { QStringLiteral("time_on"), QStringLiteral("1234") },
        { QStringLiteral("band"), QStringLiteral("20M") },
        { QStringLiteral("freq"), QStringLiteral("14.076") },
        { QStringLiteral("tx_pwr"), QStringLiteral("5") },
        { QStringLiteral("comment"), QStringLiteral("tnx") },
        { QStringLiteral("name"), QStringLiteral("Ann") },
    };
    EXPECT_EQ(r, expected);

    // The frequency goes from Hz to MHz without trailing zeros: 475000 becomes "0.475" and
    // 50000000 becomes "50". An unknown mark such as "~" is kept as the mode here, whereas the CQ
    // record drops it.
    const std::tuple<const char*, const char*, quint64, const char*> cases[] = {
        { "@", "JT9", 7074000, "7.074" },
        { "FT8", "FT8", 475000, "0.475" },
        { "#x", "#x", 50000000, "50" }, // only the whole mark is renamed
        { "~", "~", 14076700, "14.0767" },
    };
    for (const auto& [mark, mode, hz, freq] : cases) {
        q.mode = QString::fromLatin1(mark);
        q.dialFrequency = hz;
        const QVariantMap m = qsoRecordFromLogged(q);
        EXPECT_EQ(m.value(QStringLiteral("mode")), QString::fromLatin1(mode));
        EXPECT_EQ(m.value(QStringLiteral("freq")), QString::fromLatin1(freq));
    }
}

TEST(SenderAddress, RoundTripAndHostText)
{
    const QByteArray a = SenderAddress::fromEndpoint(QHostAddress(QStringLiteral("192.168.1.5")), 2237);
    EXPECT_EQ(SenderAddress::hostText(a), QStringLiteral("192.168.1.5"));
    const auto endpoint = SenderAddress::toEndpoint(a);
    // Stops the test when there is no endpoint, since the next lines dereference it.
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(endpoint->address, QHostAddress(QStringLiteral("192.168.1.5")));
    EXPECT_EQ(endpoint->port, 2237);
    // The port is part of the bytes, so two programs on one host have different sender addresses.
    EXPECT_NE(a, SenderAddress::fromEndpoint(QHostAddress(QStringLiteral("192.168.1.5")), 2238));

    const QByteArray v6 = SenderAddress::fromEndpoint(QHostAddress(QStringLiteral("::1")), 2237);
    EXPECT_EQ(SenderAddress::hostText(v6), QStringLiteral("::1"));
    EXPECT_EQ(SenderAddress::toEndpoint(v6)->port, 2237);

    // Short or foreign bytes never read past their end.
    EXPECT_EQ(SenderAddress::hostText(QByteArray()), QStringLiteral("0.0.0.0"));
    // Too few bytes give no endpoint, whether one stray byte or a valid address cut to six. The
    // host text has no such empty result and falls back to 0.0.0.0.
    EXPECT_FALSE(SenderAddress::toEndpoint(QByteArray("\x02", 1)));
    EXPECT_FALSE(SenderAddress::toEndpoint(a.left(6)));
}

TEST(SenderAddress, TextForLogLines)
{
    // An IPv6 host gets brackets so that the port's colon stands apart from its own. Bytes that
    // form no endpoint are shown as hex, so 02 00 becomes <0200>; their length is passed
    // explicitly because the zero byte would end a C string.
    const QList<std::pair<QByteArray, QString>> cases {
        { SenderAddress::fromEndpoint(QHostAddress::LocalHost, 2237), QStringLiteral("127.0.0.1:2237") },
        { SenderAddress::fromEndpoint(QHostAddress(QStringLiteral("192.168.1.5")), 50123),
            QStringLiteral("192.168.1.5:50123") },
        { SenderAddress::fromEndpoint(QHostAddress(QStringLiteral("::1")), 2237), QStringLiteral("[::1]:2237") },
        { QByteArray("\x02\x00", 2), QStringLiteral("<0200>") },
        { QByteArray(), QStringLiteral("<>") },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(SenderAddress::endpointText(bytes), text);

    // A record keeps its address bytes; what the log shows of it is text.
    const QVariantMap record { { QStringLiteral("wsjtxHost"), cases.at(0).first },
        { QStringLiteral("Call"), QStringLiteral("K1ABC") } };
    const QString described = describeRecord(record);
    EXPECT_TRUE(described.contains(QStringLiteral("127.0.0.1:2237"))) << described.toStdString();
    // Qt's debug output writes unprintable bytes as \x escapes, so finding none shows that the raw
    // address did not reach the text.
    EXPECT_FALSE(described.contains(QStringLiteral("\\x")));
    EXPECT_EQ(withHostText(record).value(QStringLiteral("Call")), QStringLiteral("K1ABC"));
    // The text goes into a separate map. The record itself still holds the bytes, which toEndpoint
    // needs.
    EXPECT_EQ(record.value(QStringLiteral("wsjtxHost")).typeId(), QMetaType::QByteArray);
    // A record without a host is not given one: the single key stays single.
    EXPECT_EQ(withHostText({ { QStringLiteral("Call"), QStringLiteral("K1ABC") } }).size(), 1);
}
