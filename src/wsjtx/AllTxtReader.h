#pragma once
// What one write to WSJT-X's ALL.TXT means: the lines and CQ calls of the newest decode period, with their
// band. WSJT-X has written the file in two forms, one line per decode ("\n" ends a line; words are
// separated by blanks and tabs).
//
// Before 2.0:
//
//     1234  -10  0.2 1500 # CQ K1ABC FN42        time, dB, dt, offset, mode mark (# JT65, @ JT9), message
//     1234  -12  0.1  900 @ CQ DX K1ABC FN42     a short word after CQ ("DX", "NA", "000") moves call and grid
//     2015-Jan-01 12:00  14.076 MHz  JT65        a line naming the dial frequency (its third word)
//
// The decode period is the minute of the last line: its first four characters. The period runs back from
// the end of the file to the first line longer than four characters that begins otherwise. The band is
// named by the newest line with "MHz".
//
// 2.x:
//
//     261217_1234      14.076 Rx JT65   -13  0.0  700 CQ K1ABC FN42
//     261217_123415     7.074 Rx FT8    -12 -0.0  700 CQ DX K1ABC FN42
//     261217_123430     7.074 Tx FT8      0  0.0  700 K1ABC W9XYZ EN52
//
// UTC date and time (yymmdd_hhmm, or yymmdd_hhmmss for the modes with periods shorter than a minute), the
// dial frequency in MHz (0.000 while WSJT-X doesn't know it yet), Rx or Tx, the mode, dB, dt, offset and the
// message. Every line names its own frequency; Tx lines are the operator's own transmissions. The decode
// period is the run of the newest Rx lines that share the newest Rx line's time field.
//
// A file that holds both (WSJT-X was upgraded) is read by the form of its newest line.
//
// One AllTxtReader serves the events of one watch. It reads the file from its end only as far as the scans
// need (BackwardLineReader), and remembers between events what they cost to find again: how far back the
// band scan has already looked and what it found there, and which damaged lines (not UTF-8) it has
// reported. A damaged line is skipped, as if it weren't there, with one log line.

#include "FileTracker.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace qm {

struct AllTxtPeriod {
    QString band; // "20m" ...; "" when no line names a known band
    QString frequency; // the frequency text the band comes from; "" when there is none
    QStringList lines; // the period's lines, newest first: each one gets the own-call check
    qsizetype messageWord = 5; // the word of these lines where the message begins
    QList<QVariantMap> records; // the period's CQ records, oldest first
};

class AllTxtReader {
public:
    struct Result {
        std::optional<AllTxtPeriod> period; // nothing when the file was unchanged or could not be read
        bool unchanged = false; // no write since the last event: a touch, a chmod, a backup tool
        QString error; // when it could not be read: why, in words for the operator
    };

    // 'start' is the file as the watch found it when it began, when known.
    explicit AllTxtReader(QString path, std::optional<FileMark> start = std::nullopt);

    // One change event: unchanged when the file is the same file with the same size and last bytes as at
    // the last event; otherwise logs "<path> changed" and reads the newest decode period.
    Result read();
    const QString& path() const { return m_path; }
    // The path was seen naming no file: what is there at a later event is another file. Any thread.
    void fileGone() { m_file.fileGone(); }
    // One event on 'path' by a reader of its own, which knows nothing of earlier events.
    static Result readFile(const QString& path);
    // The period of a text held whole (the file as one decoded text).
    static AllTxtPeriod scanText(const QString& text);

    // The band of a frequency text ("14.076" -> "20m"); "" when none matches.
    static QString bandOf(const QString& frequency);
    // The CQ record of one decode line of the form before 2.0; every record gets "uuid", "Band" and
    // "Frequency".
    static QVariantMap cqRecord(const QString& line, const QString& band, const QString& frequency);

    // How far back the band scan has looked, and what it found there.
    struct BandMemory {
        qint64 examinedEnd = 0; // the lines that begin before this file offset were looked at
        QString band;
        QString frequency;
    };

    AllTxtReader(const AllTxtReader&) = delete;
    AllTxtReader& operator=(const AllTxtReader&) = delete;

private:
    void forget();
    void reportDamage(qint64 offset);

    QString m_path;
    FileTracker m_file;
    std::optional<BandMemory> m_band;
    QSet<qint64> m_reportedDamage;
};

} // namespace qm
