#pragma once
// What one write to WSJT-X's ALL.TXT means: the lines and CQ calls of the newest decode period, with their
// band (AllTxtScan; the two forms of a line: AllTxtLine).
//
// One AllTxtReader serves the events of one watch. It reads the file from its end only as far as the scans
// need (BackwardLineReader), and remembers between events what they cost to find again: how far back the
// band scan has already looked and what it found there, and which damaged lines (not UTF-8) it has
// reported. A damaged line is skipped, as if it weren't there, with one log line.

#include "AllTxtScan.h"
#include "FileTracker.h"

#include <QSet>
#include <QString>

#include <optional>

namespace qm {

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
    const QString& path() const { return m_file.path(); }
    // The path was seen naming no file: what is there at a later event is another file. Any thread.
    void fileGone() { m_file.fileGone(); }
    // One event on 'path' by a reader of its own, which knows nothing of earlier events.
    static Result readFile(const QString& path);
    // The period of a text held whole (the file as one decoded text).
    static AllTxtPeriod scanText(const QString& text);

    AllTxtReader(const AllTxtReader&) = delete;
    AllTxtReader& operator=(const AllTxtReader&) = delete;

private:
    void forget();
    void reportDamage(qint64 offset);

    FileTracker m_file;
    std::optional<AllTxtScan::BandMemory> m_band;
    QSet<qint64> m_reportedDamage;
};

} // namespace qm
