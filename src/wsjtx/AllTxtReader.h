#pragma once
// What one write to WSJT-X's ALL.TXT means: the band of the newest line that gives the frequency in MHz,
// and the lines and CQ calls of the newest decode period.
//
// ALL.TXT, one line per decode ("\n" ends a line; words are separated by blanks and tabs):
//
//     1234  -10  0.2 1500 # CQ K1ABC FN42        time, dB, dt, offset, mode mark (# JT65, @ JT9), message
//     1234  -12  0.1  900 @ CQ DX K1ABC FN42     a short word after CQ ("DX", "NA", "000") moves call and grid
//     2015-Jan-01 12:00  14.076 MHz  JT65        a line naming the dial frequency (its third word)
//
// The decode period is the minute of the last line: its first four characters. The period runs back from
// the end of the file to the first line longer than four characters that begins otherwise.
//
// The file is read from its end, only as far as the two scans need (BackwardLineReader): the band scan
// stops at the newest line with "MHz", the period scan at the first line of an older period.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace qm {

struct AllTxtPeriod {
    QString band; // "20m" ...; "" when no line names a known band
    QString frequency; // the third word of the newest line with "MHz"; "" when there is none
    QStringList lines; // the period's lines, newest first: each one gets the own-call check
    QList<QVariantMap> records; // the period's CQ records, oldest first
};

class AllTxtReader {
public:
    struct Result {
        std::optional<AllTxtPeriod> period; // nothing when the file could not be read
        QString error; // then: why, in words for the operator
    };

    // Reads the file at 'path' from its end.
    static Result read(const QString& path);
    // The same for a text held whole (the file as one decoded text).
    static AllTxtPeriod scanText(const QString& text);

    // The band of a frequency text ("14.076" -> "20m"); "" when none matches.
    static QString bandOf(const QString& frequency);
    // The CQ record of one decode line; every record gets "uuid", "Band" and "Frequency".
    static QVariantMap cqRecord(const QString& line, const QString& band, const QString& frequency);
    // Words split at tabs and the Unicode space separators (not at line ends); empty pieces dropped.
    static QStringList words(const QString& line);

private:
    // Pieces newest first; nothing at the start of the text or on a failure.
    using NextPiece = std::function<std::optional<QString>()>;
    static AllTxtPeriod scan(const NextPiece& next);
};

} // namespace qm
