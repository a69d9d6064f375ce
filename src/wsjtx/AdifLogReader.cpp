#include "AdifLogReader.h"

#include "BackwardLineReader.h"
#include "base/SharedLog.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

namespace qm {

namespace {

// An optional sign and decimal digits, nothing else, within 64 bits; nothing otherwise.
std::optional<qint64> decimal(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text.at(j) < u'0' || text.at(j) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

AdifLogReader::AdifLogReader(QString path, std::optional<FileMark> start)
    : m_handedOnEnd(start ? start->size : 0)
    , m_started(start.has_value())
    , m_file(std::move(path), std::move(start))
{
}

bool AdifLogReader::isRecordLine(const QString& line)
{
    const qsizetype lastOpen = line.lastIndexOf(u'<');
    return QStringView(line).sliced(lastOpen + 1).contains(u"eor", Qt::CaseSensitive);
}

QVariantMap AdifLogReader::fields(const QString& line)
{
    QVariantMap record;
    for (const QString& piece : line.split(u'<')) {
        const qsizetype firstClose = piece.indexOf(u'>');
        const QString specifier = firstClose < 0 ? piece : piece.first(firstClose);
        const qsizetype lastClose = piece.lastIndexOf(u'>');
        const QString valueText = lastClose < 0 ? piece : piece.sliced(lastClose + 1);
        const qsizetype firstColon = specifier.indexOf(u':');
        const QString name = firstColon < 0 ? specifier : specifier.first(firstColon);
        const qsizetype lastColon = specifier.lastIndexOf(u':');
        // A field with a type letter ends in that letter, so it never reads as a length: passed over.
        const std::optional<qint64> length = decimal(lastColon < 0 ? specifier : specifier.sliced(lastColon + 1));
        if (!length || *length < 0)
            continue;
        record.insert(name, valueText.first(std::min<qint64>(*length, valueText.size())));
    }
    return record;
}

namespace {

QString fieldText(const QVariantMap& qso, const char* key)
{
    return qso.value(QString::fromLatin1(key)).toString().trimmed();
}

QDate dateOf(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyyMMdd"));
}

QTime timeOf(const QString& text)
{
    return QTime::fromString(text, text.size() == 4 ? QStringLiteral("HHmm") : QStringLiteral("HHmmss"));
}

} // namespace

std::optional<QDateTime> AdifLogReader::startOf(const QVariantMap& qso)
{
    const QDate day = dateOf(fieldText(qso, "qso_date"));
    const QTime time = timeOf(fieldText(qso, "time_on"));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, QTimeZone::utc());
}

std::optional<QDateTime> AdifLogReader::endOf(const QVariantMap& qso)
{
    const bool off = !fieldText(qso, "time_off").isEmpty();
    const QString dayOff = fieldText(qso, "qso_date_off");
    QDate day = dateOf(dayOff.isEmpty() ? fieldText(qso, "qso_date") : dayOff);
    const QTime time = timeOf(off ? fieldText(qso, "time_off") : fieldText(qso, "time_on"));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    // A QSO that ran past midnight, written without its date of ending.
    const QTime on = timeOf(fieldText(qso, "time_on"));
    if (off && dayOff.isEmpty() && on.isValid() && time < on)
        day = day.addDays(1);
    return QDateTime(day, time, QTimeZone::utc());
}

AdifLogReader::Records AdifLogReader::readNew()
{
    Records records;
    QFile file(m_file.path());
    const FileTracker::Event event = m_file.begin(file);
    if (event.kind == FileTracker::Event::Kind::Failed) {
        records.error = event.error;
        return records;
    }
    records.kind = Records::Kind::Unchanged;
    if (event.kind == FileTracker::Event::Kind::Unchanged)
        return records;
    records.kind = Records::Kind::Read;
    QM_DEBUG(m_file.path() + QStringLiteral(" changed"));
    qint64 handedOnEnd = m_handedOnEnd;
    std::optional<QDateTime> madeAgainAfter = m_madeAgainAfter;
    if (event.kind == FileTracker::Event::Kind::Other) {
        // After the old log was seen gone, what is there now is WSJT-X's new log, or an older copy put back:
        // every record is read, but only the QSOs that ended after the old log went are new. Any other file
        // (one put in its place, the same one written anew) may hold QSOs handed on before.
        if (event.wasGone)
            QM_DEBUG(m_file.path()
                + QStringLiteral(" is a new file: its records of QSOs that ended after %1 are handed on")
                      .arg(event.goneAt->toString(Qt::ISODate)));
        else if (m_started)
            QM_DEBUG(m_file.path()
                + QStringLiteral(" is another file now, or was written anew: only records finished from now on "
                                 "are handed on"));
        handedOnEnd = event.wasGone ? 0 : event.mark.size;
        madeAgainAfter = std::nullopt;
    }
    // Also the old file itself, moved away and back grown, or a copy of it that got its inode.
    if (event.wasGone)
        madeAgainAfter = event.goneAt;

    // Back from the end to the newest line handed on; the text after the last line feed is unfinished.
    struct Line {
        QByteArray bytes;
        qint64 offset;
    };
    BackwardLineReader reader(file, m_file.path(), event.mark.size);
    QList<Line> lines; // newest first
    reader.nextRaw();
    while (const std::optional<BackwardLineReader::RawPiece> piece = reader.nextRaw()) {
        if (piece->offset + piece->bytes.size() < handedOnEnd)
            break;
        lines.append({ piece->bytes.toByteArray(), piece->offset });
    }
    if (reader.failed()) {
        records.kind = Records::Kind::Failed;
        records.error = reader.error();
        return records;
    }
    const std::optional<QDateTime> endedAfter = madeAgainAfter
        ? std::optional<QDateTime>(madeAgainAfter->addSecs(-std::chrono::seconds(kClockAllowance).count()))
        : std::nullopt;
    int passedOver = 0;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const std::optional<QString> line = BackwardLineReader::decode(lines.at(i).bytes, lines.at(i).offset == 0);
        if (!line) {
            QM_ERROR(BackwardLineReader::skippedLineText(m_file.path(), lines.at(i).offset));
            continue;
        }
        if (!isRecordLine(*line))
            continue;
        QVariantMap qso = fields(*line);
        // A QSO that can't be shown to be new is taken as one of those the log already has.
        if (endedAfter) {
            const std::optional<QDateTime> end = endOf(qso);
            if (!end || *end <= *endedAfter) {
                ++passedOver;
                continue;
            }
        }
        records.qsos.append(std::move(qso));
    }
    if (passedOver > 0)
        QM_ERROR(m_file.path()
            + QStringLiteral(" was made again: %1 of its QSOs ended before the old file went away (%2) and were "
                             "passed over, as the logging program has them already")
                  .arg(passedOver)
                  .arg(madeAgainAfter->toString(Qt::ISODate)));
    m_file.end(event);
    m_handedOnEnd = event.mark.size;
    m_started = true;
    m_madeAgainAfter = madeAgainAfter;
    return records;
}

} // namespace qm
