#include "BackwardLineReader.h"

#include "platform/Utf8Text.h"

#include <QFileInfo>

#include <algorithm>

namespace qm {

BackwardLineReader::BackwardLineReader(const QString& path, qint64 chunkSize)
    : m_path(path)
    , m_file(path)
    , m_chunkSize(std::max<qint64>(chunkSize, 1))
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = openErrorText(path);
        m_done = true;
        return;
    }
    // Bytes written after this moment belong to the next event.
    m_bufferStart = m_file.size();
}

QString BackwardLineReader::openErrorText(const QString& path)
{
    return Utf8Text::openErrorText(path);
}

QString BackwardLineReader::encodingErrorText(const QString& path)
{
    return Utf8Text::encodingErrorText(path);
}

std::optional<QString> BackwardLineReader::decode(const QByteArray& bytes, bool atFileStart)
{
    return Utf8Text::decode(bytes, atFileStart ? Utf8Text::InitialBom::Drop : Utf8Text::InitialBom::Keep);
}

std::optional<QString> BackwardLineReader::readWhole(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = openErrorText(path);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = Utf8Text::readErrorText(path);
        return std::nullopt;
    }
    std::optional<QString> text = decode(bytes, true);
    if (!text && error)
        *error = encodingErrorText(path);
    return text;
}

std::optional<QString> BackwardLineReader::next()
{
    while (!m_done) {
        const qsizetype lineFeed = m_end > 0 ? m_buffer.lastIndexOf('\n', m_end - 1) : -1;
        if (lineFeed >= 0) {
            const qsizetype end = m_end;
            m_end = lineFeed;
            return piece(lineFeed + 1, end);
        }
        if (m_bufferStart == 0) {
            m_done = true;
            return piece(0, m_end);
        }
        if (!readMore())
            return std::nullopt;
    }
    return std::nullopt;
}

bool BackwardLineReader::readMore()
{
    // Growing with the unfinished line keeps a line of any length linear to read.
    const qint64 want = std::min(m_bufferStart, std::max<qint64>(m_chunkSize, m_end));
    const qint64 start = m_bufferStart - want;
    QByteArray bytes;
    if (m_file.seek(start))
        bytes = m_file.read(want);
    if (bytes.size() != want) {
        m_error = Utf8Text::readErrorText(m_path);
        m_done = true;
        return false;
    }
    bytes.append(m_buffer.constData(), m_end);
    m_buffer = std::move(bytes);
    m_end = m_buffer.size();
    m_bufferStart = start;
    return true;
}

std::optional<QString> BackwardLineReader::piece(qsizetype from, qsizetype to)
{
    std::optional<QString> text = decode(m_buffer.sliced(from, to - from), m_bufferStart + from == 0);
    if (!text) {
        m_error = encodingErrorText(m_path);
        m_done = true;
    }
    return text;
}

} // namespace qm
