/*
 * Turns parsed WSJT-X messages into string-keyed records and works out what the wire doesn't
 * carry: band name, calendar date, clock text, call and grid. For a Decode, the message text is
 * split into words, the words that direct the call are skipped, and the call and grid found join
 * the raw fields. A QSO Logged message goes through the band, date and time conversions instead.
 * The functions share no state, but cqRecordFromDecode relies on its caller having tested the text
 * with isCqCall.
 */
#include "WsjtxRecords.h"

#include "SenderAddress.h"
#include "lookup/Maidenhead.h"

#include <QDate>
#include <QDebug>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace qm {

QString getBand(quint64 hertz)
{
    struct Row {
        quint64 below;
        const char* name;
    };
    // Must stay in ascending order, as the first limit above the frequency wins: 14076000 fails
    // every row up to 11000000 and stops at 15000000, "20M". A frequency between two bands takes
    // the name of the row it falls under.
    static constexpr Row rows[] = {
        { 200000, "2190M" },
        { 500000, "630M" },
        { 2000000, "160M" },
        { 4000000, "80M" },
        { 6000000, "60M" },
        { 10000000, "40M" },
        { 11000000, "30M" },
        { 15000000, "20M" },
        { 20000000, "17M" },
        { 22000000, "15M" },
        { 25000000, "12M" },
        { 30000000, "10M" },
        { 51000000, "6M" },
        { 100000000, "4M" },
    };
    for (const Row& row : rows)
        if (hertz < row.below)
            return QString::fromLatin1(row.name);
    return QStringLiteral("2M");
}

double jdFromDate(const QDateTime& date)
{
    // Julian days begin at noon, so midnight of 1970-01-01 is the half day 2440587.5.
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 / 86400.0 + 2440587.5;
}

QString dateFromJd(double julianDay)
{
    // Days since the epoch of the instant; computed in whole days so that no time zone enters.
    const double days = std::floor(julianDay - 2440587.5);
    // A QSO Logged message may carry any 64-bit day number; beyond what a date can hold there is no date.
    constexpr double limit = 1e12;
    // Tested before the cast below, since converting a NaN or an out-of-range double to an integer
    // is undefined.
    if (!std::isfinite(days) || days > limit || days < -limit)
        return QString("");
    // Day number 2440588 leaves 0.5 above, floored to 0, and so comes back as 2440588, 1970-01-01.
    // Flooring also keeps earlier instants right: 2440587.0 gives -0.5, then -1, the day before.
    const QDate date = QDate::fromJulianDay(static_cast<qint64>(days) + 2440588);
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString("");
}

QString hourMinuteText(quint32 msSinceMidnight)
{
    // 49500000 ms gives 13 hours and (49500 - 46800) / 60 = 45 minutes, "1345". Nothing wraps at a
    // day's end: 90000000 ms gives "2500".
    const quint32 hours = msSinceMidnight / 3600000u;
    const quint32 minutes = (msSinceMidnight / 1000u - hours * 3600u) / 60u;
    return QString::asprintf("%02u%02u", hours, minutes);
}

WordViews splitWordViews(QStringView text)
{
    WordViews words;
    qsizetype start = -1;
    // Runs one step past the end, where a made-up blank closes a word that reaches the end of the
    // text.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // Lines are ASCII but for the odd message: the character table is asked only beyond it.
        const QChar c = i == text.size() ? QChar(u' ') : text.at(i);
        const bool blank = c.unicode() < 0x80 ? (c == u' ' || c == u'\t') : c.category() == QChar::Separator_Space;
        if (!blank && start < 0)
            start = i;
        else if (blank && start >= 0) {
            words.append(text.sliced(start, i - start));
            start = -1;
        }
    }
    return words;
}

bool isCqCall(const QString& text)
{
    return text.startsWith(QLatin1String("CQ"), Qt::CaseSensitive);
}

bool isDirectedCallWord(QStringView word)
{
    if (word.size() < 3)
        return true;
    const auto isAsciiLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    const auto isAsciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // "K1ABC" has both a letter and a digit and so is no directing word; "POTA" lacks a digit and
    // "145" a letter.
    return std::none_of(word.cbegin(), word.cend(), isAsciiLetter)
        || std::none_of(word.cbegin(), word.cend(), isAsciiDigit);
}

std::optional<QString> modeOfMark(QStringView mark)
{
    if (mark.contains(u'#'))
        return QStringLiteral("JT65");
    if (mark.contains(u'@'))
        return QStringLiteral("JT9");
    return std::nullopt;
}

CallAndGrid callAndGridAfterCq(const WordViews& words, qsizetype cq)
{
    CallAndGrid result;
    qsizetype call = cq + 1;
    // Skips any number of directing words: in "CQ DX K1ABC FN42" the call is word 2 and the grid
    // word 3. If no other word follows, both stay unset.
    while (call < words.size() && isDirectedCallWord(words.at(call)))
        ++call;
    if (call >= words.size())
        return result;
    result.call = words.at(call).toString();
    // Free text may follow the call ("CQ K1ABC DX"); only a locator is a grid.
    if (call + 1 < words.size()) {
        QString grid = words.at(call + 1).toString();
        if (Maidenhead::checkedLocator(grid))
            result.grid = std::move(grid);
    }
    return result;
}

CallAndGrid callAndGrid(const QString& text)
{
    // The views last only as long as 'text'; the result holds copies, so it may outlive it.
    return callAndGridAfterCq(splitWordViews(text), 0);
}

QVariantMap withHostText(const QVariantMap& record)
{
    const auto host = record.constFind(QStringLiteral("wsjtxHost"));
    if (host == record.cend() || host->typeId() != QMetaType::QByteArray)
        return record;
    // A copy is changed because the record itself must keep the raw address bytes: WsjtxUDP::reply
    // sends to them, and removing a client's CQs compares them.
    QVariantMap shown = record;
    shown.insert(QStringLiteral("wsjtxHost"), SenderAddress::endpointText(host->toByteArray()));
    return shown;
}

QString describeRecord(const QVariantMap& record)
{
    QString text;
    QDebug(&text).nospace() << withHostText(record);
    return text;
}

QVariantMap cqRecordFromDecode(const DecodeMessage& decode, const QByteArray& sender, const QString& band)
{
    QVariantMap record;
    record.insert(QStringLiteral("uuid"), QUuid::createUuid());
    record.insert(QStringLiteral("wsjtxHost"), sender);
    // The keys from here to "message" are the ones replyFromRecord reads back, so their names and
    // value types must stay in step with it. "mode" therefore keeps the mark as received, while
    // "Mode" below holds the readable name.
    record.insert(QStringLiteral("id"), decode.id);
    record.insert(QStringLiteral("ms_since_midnight"), static_cast<qlonglong>(decode.time));
    record.insert(QStringLiteral("snr"), static_cast<qlonglong>(decode.snr));
    record.insert(QStringLiteral("dTime"), decode.deltaTime);
    record.insert(QStringLiteral("dFreq"), static_cast<qlonglong>(decode.deltaFrequency));
    record.insert(QStringLiteral("mode"), decode.mode);
    record.insert(QStringLiteral("message"), decode.message);
    record.insert(QStringLiteral("Time"), hourMinuteText(decode.time));
    record.insert(QStringLiteral("Band"), band);
    record.insert(QStringLiteral("dB"), QString::number(decode.snr));
    if (const std::optional<QString> mode = modeOfMark(decode.mode))
        record.insert(QStringLiteral("Mode"), *mode);
    const CallAndGrid found = callAndGrid(decode.message);
    // Without a call or grid the key is left out rather than set to an empty text.
    if (found.call)
        record.insert(QStringLiteral("Call"), *found.call);
    if (found.grid)
        record.insert(QStringLiteral("Grid"), *found.grid);
    return record;
}

QVariantMap qsoRecordFromLogged(const QsoLoggedMessage& logged)
{
    QString mode = logged.mode;
    // The whole field must equal the mark here, unlike in modeOfMark; any other mode text passes
    // through unchanged.
    if (mode == QLatin1String("#"))
        mode = QStringLiteral("JT65");
    else if (mode == QLatin1String("@"))
        mode = QStringLiteral("JT9");

    QVariantMap qso;
    qso.insert(QStringLiteral("call"), logged.dxCall);
    qso.insert(QStringLiteral("gridsquare"), logged.dxGrid);
    qso.insert(QStringLiteral("mode"), mode);
    qso.insert(QStringLiteral("rst_sent"), logged.reportSent);
    qso.insert(QStringLiteral("rst_rcvd"), logged.reportReceived);
    qso.insert(QStringLiteral("qso_date"), dateFromJd(static_cast<double>(logged.julianDay)));
    qso.insert(QStringLiteral("time_on"), hourMinuteText(logged.msSinceMidnight));
    qso.insert(QStringLiteral("band"), getBand(logged.dialFrequency));
    // Shortest decimal text that reads back as the same double: 14076000 Hz is "14.076".
    qso.insert(QStringLiteral("freq"),
        QString::number(static_cast<double>(logged.dialFrequency) / 1000000.0, 'f', QLocale::FloatingPointShortest));
    qso.insert(QStringLiteral("tx_pwr"), logged.txPower);
    qso.insert(QStringLiteral("comment"), logged.comments);
    qso.insert(QStringLiteral("name"), logged.name);
    return qso;
}

} // namespace qm
