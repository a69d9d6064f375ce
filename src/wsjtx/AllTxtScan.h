#pragma once
// The newest decode period of ALL.TXT and its band, found by walking back from the end of the file (the
// two forms of its lines: AllTxtLine). A file that holds both forms (WSJT-X was upgraded) is read by the
// form of its newest finished line.
//
// Before 2.0 the decode period is the minute of the last line: its first four characters. The period runs
// back from the end of the file to the first line longer than four characters that begins otherwise. The
// band is named by the newest line with "MHz".
//
// In the 2.x form the decode period is the run of the newest Rx lines that share the newest Rx line's time
// field, and each line names its own band.

#include "AllTxtLine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace qm {

class PieceSource;

struct AllTxtPeriod {
    QString band; // "20m" ...; "" when no line names a known band
    QString frequency; // the frequency text the band comes from; "" when there is none
    QStringList lines; // the period's lines, newest first: each one gets the own-call check
    qsizetype messageWord = AllTxtLine::kOldMessageWord; // the word of these lines where the message begins
    QList<QVariantMap> records; // the period's CQ records, oldest first
};

namespace AllTxtScan {

// How far back the band scan has looked, and what it found there.
struct BandMemory {
    qint64 examinedEnd = 0; // the lines that begin before this file offset were looked at
    QString band;
    QString frequency;
};

struct Result {
    AllTxtPeriod period;
    std::optional<BandMemory> band; // what the band scan learned, when it may be kept
};

// Told of each piece that is not UTF-8, by its offset in the file; the piece is skipped.
using Damage = std::function<void(qint64 offset)>;

// The period of the pieces of 'source'. 'known' is what an earlier scan of the same file learned about the
// band; the pieces before its end are not looked at again for it.
Result scan(PieceSource& source, const BandMemory* known, const Damage& damaged);

} // namespace AllTxtScan

} // namespace qm
