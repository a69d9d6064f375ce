#pragma once
// The QSOs WSJT-X logs into wsjtx_log.adi, the ADIF log it keeps: a header line, then one record to a line,
// the newest last. A record line as WSJT-X writes it:
//
//     <call:5>K1ABC <gridsquare:4>FN42 <mode:4>JT65 <qso_date:8>20150101 <time_on:6>123400 <eor>
//
// A field is "<" name ":" length [":" type letter] ">" value, the value being the first 'length' characters
// after the last ">" of the field; fields carrying a type letter are passed over, a later field of the same
// name replaces an earlier one, names are kept exactly as written. Only a line whose last "<" piece holds
// "eor" in small letters, ended by a line feed, is a finished record.
//
// One AdifLogReader serves the events of one watch and hands on every record exactly once: the records the
// file holds when the watch begins count as handed on; each event gives, in file order, the records
// finished since the event before, reading back from the end of the file only as far as those. So a QSO is
// never handed on again after a restart, a write that finishes two records gives both, and a touch gives
// nothing. A file that is replaced or written anew starts again from its end. A file made again after the old
// one was seen gone is WSJT-X's new log after an erase, or an older copy put back (by the operator, a backup
// or a sync tool, possibly in several writes): of all its records, only QSOs that ended after the old file
// went away are handed on, with an allowance for clocks, so that none is written into the log twice.

#include "FileTracker.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace qm {

class AdifLogReader {
public:
    struct Records {
        enum class Kind {
            Unchanged, // nothing was written since the last event
            Read, // 'qsos' holds the records finished since, possibly none
            Failed, // the file could not be read: 'error' says why, in words for the operator
        };
        Kind kind = Kind::Failed;
        QString error;
        QList<QVariantMap> qsos;
    };

    // How much earlier than the old file's going a QSO of a file made again may have ended and still be
    // handed on: the clock that timed the QSO may not be this computer's.
    static constexpr std::chrono::minutes kClockAllowance { 5 };

    // 'start' is the file as the watch found it when it began: its records count as handed on. Without
    // it, the first event takes the file as it finds it so.
    explicit AdifLogReader(QString path, std::optional<FileMark> start = std::nullopt);

    // One change event: logs "<path> changed" unless nothing was written, and gives the new records.
    Records readNew();
    const QString& path() const { return m_file.path(); }
    // The path was seen naming no file at 'at': what is there at a later event is a file made again. Any
    // thread.
    void fileGone(const QDateTime& at = QDateTime::currentDateTimeUtc()) { m_file.fileGone(at); }

    // Whether the last "<" piece of 'line' holds "eor".
    static bool isRecordLine(const QString& line);
    // The fields of one record line, under their names as written.
    static QVariantMap fields(const QString& line);
    // When a QSO began (UTC): "qso_date" and "time_on" (HHMMSS or HHMM); nothing when the record doesn't say.
    static std::optional<QDateTime> startOf(const QVariantMap& qso);
    // When a QSO ended (UTC): "qso_date_off" and "time_off", else its start; nothing when the record doesn't say.
    static std::optional<QDateTime> endOf(const QVariantMap& qso);

    AdifLogReader(const AdifLogReader&) = delete;
    AdifLogReader& operator=(const AdifLogReader&) = delete;

private:
    qint64 m_handedOnEnd = 0; // a line whose line feed lies before this offset was handed on or counted so
    bool m_started = false; // an earlier event or the start of the watch has seen the file
    // The file was made again after the old one went away at this moment: only QSOs that ended after it (less
    // the allowance) are handed on from it.
    std::optional<QDateTime> m_madeAgainAfter;
    FileTracker m_file;
};

} // namespace qm
