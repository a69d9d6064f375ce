#include "AdifLogReader.h"

#include "BackwardLineReader.h"

#include <QStringList>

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

AdifLogReader::AdifLogReader(QString path)
    : m_path(std::move(path))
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

AdifLogReader::Newest AdifLogReader::readNewest() const
{
    Newest newest;
    BackwardLineReader reader(m_path);
    reader.next(); // the text after the last line feed: a record still being written, or nothing
    std::optional<QString> line = reader.next();
    if (reader.failed()) {
        newest.kind = Newest::Kind::Failed;
        newest.error = reader.error();
        return newest;
    }
    if (!line || !isRecordLine(*line))
        return newest;
    {
        std::lock_guard lock(m_mutex);
        if (m_lastHandedOn == *line) {
            newest.kind = Newest::Kind::Seen;
            return newest;
        }
    }
    newest.kind = Newest::Kind::New;
    newest.qso = fields(*line);
    newest.line = std::move(*line);
    return newest;
}

void AdifLogReader::handedOn(const QString& line)
{
    std::lock_guard lock(m_mutex);
    m_lastHandedOn = line;
}

} // namespace qm
