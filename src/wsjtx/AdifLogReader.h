#pragma once
// The newest QSO of WSJT-X's wsjtx_log.adi, the ADIF log it keeps of the QSOs it logged: a header line,
// then one record to a line, the newest last. A record line as WSJT-X writes it:
//
//     <call:5>K1ABC <gridsquare:4>FN42 <mode:4>JT65 <qso_date:8>20150101 <time_on:6>123400 <eor>
//
// A field is "<" name ":" length [":" type letter] ">" value, the value being the first 'length' characters
// after the last ">" of the field; fields carrying a type letter are passed over, a later field of the same
// name replaces an earlier one, names are kept exactly as written. Only a line whose last "<" piece holds
// "eor" in small letters is a finished record.
//
// The reader remembers the record line it last handed on, so one QSO never reaches the logging program
// twice, however often the file is written without a new record (a partial write, a header rewrite).

#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

namespace qm {

class AdifLogReader {
public:
    struct Newest {
        enum class Kind {
            Failed, // the file could not be read: 'error' says why, in words for the operator
            NoRecord, // no finished record line where the newest one belongs
            Seen, // the line handed on last time
            New, // a record line not handed on yet: 'line' and 'qso'
        };
        Kind kind = Kind::NoRecord;
        QString error;
        QString line;
        QVariantMap qso;
    };

    explicit AdifLogReader(QString path);

    // The newest record line: the line before the file's last line feed. Reads from the end of the file.
    Newest readNewest() const;
    // Remembers 'line' as handed on; readNewest() answers Seen for it from now on.
    void handedOn(const QString& line);

    // Whether the last "<" piece of 'line' holds "eor".
    static bool isRecordLine(const QString& line);
    // The fields of one record line, under their names as written.
    static QVariantMap fields(const QString& line);

    AdifLogReader(const AdifLogReader&) = delete;
    AdifLogReader& operator=(const AdifLogReader&) = delete;

private:
    QString m_path;
    mutable std::mutex m_mutex;
    std::optional<QString> m_lastHandedOn;
};

} // namespace qm
