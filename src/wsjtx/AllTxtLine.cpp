/*
 * Recognises the form of a decode line and turns its words into a flat record of strings.
 * isNewForm() must have accepted a line before newFormRecord() gets it, since that one reads its
 * fixed words unchecked, while oldFormRecord() counts the words before its own reads. Both start
 * from newRecord() and finish with addCallAndGrid(); the band comes from the line itself in one
 * and from the caller in the other. No state is kept between lines.
 */
#include "AllTxtLine.h"

#include <QUuid>

#include <algorithm>
#include <array>

namespace qm::AllTxtLine {

namespace {

// Every contained text that matches replaces the band found so far: the last match wins, which is how
// "10.138" ends as 30m although it also holds "0.1".
struct BandRow {
    const char16_t* contained;
    const char16_t* band;
};
// Row order matters: a text that ends a longer one must stand before it. "21.074" first matches
// "1." (160m), then "21." corrects it to 15m.
constexpr std::array<BandRow, 16> kBands { {
    { u"0.1", u"2190m" },
    { u"0.4", u"630m" },
    { u"1.", u"160m" },
    { u"3.", u"80m" },
    { u"5.", u"60m" },
    { u"7.", u"40m" },
    { u"10.", u"30m" },
    { u"14.", u"20m" },
    { u"18.", u"17m" },
    { u"21.", u"15m" },
    { u"24.", u"12m" },
    { u"28.", u"10m" },
    { u"50.", u"6m" },
    { u"70.", u"4m" },
    { u"144.", u"2m" },
    { u"145.", u"2m" },
} };

bool allDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// yymmdd_hhmm or yymmdd_hhmmss
bool isTimeField(QStringView word)
{
    // The length test comes first because it keeps at(6) in range. Only digits are checked, not
    // whether they form a real date or time.
    return (word.size() == 11 || word.size() == 13) && word.at(6) == u'_' && allDigits(word.first(6))
        && allDigits(word.sliced(7));
}

bool isMegahertzField(QStringView word)
{
    // Digits are required on both sides of the first dot, so "14.", ".5" and "1.2.3" all fail.
    const qsizetype dot = word.indexOf(u'.');
    return dot > 0 && allDigits(word.first(dot)) && allDigits(word.sliced(dot + 1));
}

QVariantMap newRecord(const QString& band, const QString& frequency)
{
    QVariantMap record;
    record.insert(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    record.insert(QStringLiteral("Band"), band);
    record.insert(QStringLiteral("Frequency"), frequency);
    return record;
}

// "Call" and "Grid" from the words after the CQ word at 'cq', by the rule of the UDP decodes.
void addCallAndGrid(QVariantMap& record, const WordViews& w, qsizetype cq)
{
    const CallAndGrid found = callAndGridAfterCq(w, cq);
    if (found.call)
        record.insert(QStringLiteral("Call"), *found.call);
    if (found.grid)
        record.insert(QStringLiteral("Grid"), *found.grid);
}

} // namespace

QString bandOf(const QString& frequency)
{
    QString band(QStringLiteral(""));
    for (const BandRow& row : kBands) {
        if (frequency.contains(QStringView(row.contained)))
            band = QString::fromUtf16(row.band);
    }
    return band;
}

bool isNewForm(const WordViews& w)
{
    // Seven words suffice, so the message may be empty; the count also covers newFormRecord()'s
    // reads up to w.at(6).
    return w.size() >= kNewMessageWord && isTimeField(w.at(0)) && isMegahertzField(w.at(1))
        && (w.at(2) == u"Rx" || w.at(2) == u"Tx");
}

// "Mode" only for JT65 and JT9, as in the older form.
QVariantMap newFormRecord(const QString& line)
{
    const WordViews w = splitWordViews(line);
    const QString frequency = w.at(1).toString();
    QVariantMap record = newRecord(bandOf(frequency), frequency);
    // Skips the date and underscore and drops any seconds: "261217_123415" gives "1234", like the
    // older form's time.
    record.insert(QStringLiteral("Time"), w.at(0).sliced(7, 4).toString());
    record.insert(QStringLiteral("dB"), w.at(4).toString());
    record.insert(QStringLiteral("Offset"), w.at(6).toString());
    if (w.at(3) == u"JT65" || w.at(3) == u"JT9")
        record.insert(QStringLiteral("Mode"), w.at(3).toString());
    addCallAndGrid(record, w, kNewMessageWord);
    return record;
}

QVariantMap oldFormRecord(const QString& line, const QString& band, const QString& frequency)
{
    QVariantMap record = newRecord(band, frequency);
    const WordViews w = splitWordViews(line);
    const qsizetype n = w.size();
    // A short line leaves out the keys it has no word for instead of storing empty values.
    if (n >= 1)
        record.insert(QStringLiteral("Time"), w.at(0).toString());
    if (n >= 2)
        record.insert(QStringLiteral("dB"), w.at(1).toString());
    if (n >= 4)
        record.insert(QStringLiteral("Offset"), w.at(3).toString());
    if (n >= 5) {
        if (const std::optional<QString> mode = modeOfMark(w.at(4)))
            record.insert(QStringLiteral("Mode"), *mode);
    }
    addCallAndGrid(record, w, kOldMessageWord);
    return record;
}

} // namespace qm::AllTxtLine
