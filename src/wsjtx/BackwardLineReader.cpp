/*
 * Walks a file backwards through one buffer that always starts at a known file offset. Pieces are
 * cut from the buffer's end at the line feeds found in it; once those are used up, an earlier
 * block is read and put in front of the unfinished line. Both ways of reading share this state, so
 * each call moves the same position further back.
 */
#include "BackwardLineReader.h"

#include "logger/Utf8TextFile.h"
#include "platform/FileReadAt.h"
#include "platform/Utf8Text.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace qm {

namespace {

// Reads grow to this size while a scan goes further back.
constexpr qint64 kLargestRead = 1024 * 1024;

} // namespace

// The size is at least 1 so that each read moves towards the start. m_file is taken from
// m_ownFile, which must therefore stay declared before it.
BackwardLineReader::BackwardLineReader(const QString& path, qint64 chunkSize)
    : m_path(path)
    , m_ownFile(std::make_unique<QFile>(path))
    , m_file(m_ownFile.get())
    , m_chunkSize(std::max<qint64>(chunkSize, 1))
{
    if (!m_ownFile->open(QIODevice::ReadOnly)) {
        m_error = openErrorText(path);
        // Without this the start offset of 0 would pass for an empty file, which yields one empty
        // piece.
        m_done = true;
        return;
    }
    // Bytes written after this moment belong to the next event.
    m_bufferStart = m_ownFile->size();
}

BackwardLineReader::BackwardLineReader(QFile& file, const QString& path, qint64 end, qint64 chunkSize)
    : m_path(path)
    , m_file(&file)
    , m_chunkSize(std::max<qint64>(chunkSize, 1))
    , m_bufferStart(std::max<qint64>(end, 0))
{
}

QString BackwardLineReader::openErrorText(const QString& path)
{
    return Utf8Text::openErrorText(path);
}

QString BackwardLineReader::encodingErrorText(const QString& path)
{
    return Utf8Text::encodingErrorText(path);
}

QString BackwardLineReader::skippedLineText(const QString& path, qint64 offset)
{
    return QStringLiteral("Skipped the line at byte %1 of %2: it is not UTF-8 text").arg(offset).arg(path);
}

std::optional<QString> BackwardLineReader::decode(QByteArrayView bytes, bool atFileStart)
{
    return Utf8Text::decode(bytes, atFileStart ? Utf8Text::InitialBom::Drop : Utf8Text::InitialBom::Keep);
}

std::optional<QString> BackwardLineReader::readWhole(const QString& path, QString* error)
{
    Utf8TextFile::Result result = Utf8TextFile::read(path);
    if (!result.text && error)
        *error = result.error;
    return std::move(result.text);
}

std::optional<QString> BackwardLineReader::next()
{
    const std::optional<RawPiece> raw = nextRaw();
    if (!raw)
        return std::nullopt;
    std::optional<QString> text = decode(raw->bytes, raw->offset == 0);
    // Text that is not UTF-8 ends the walk here, whereas nextRaw() leaves decoding to its caller
    // and can go on past it.
    if (!text) {
        m_error = encodingErrorText(m_path);
        m_done = true;
    }
    return text;
}

std::optional<BackwardLineReader::RawPiece> BackwardLineReader::nextRaw()
{
    while (!m_done) {
        if (!m_lineFeeds.empty()) {
            // For "ab\ncd\n" the feeds are at 2 and 5 and m_end is 6: the pieces are "" at offset
            // 6, "cd" at 3, then "ab" at 0 from the branch below.
            const qsizetype lineFeed = m_lineFeeds.back();
            m_lineFeeds.pop_back();
            const qsizetype end = m_end;
            m_end = lineFeed;
            return RawPiece { QByteArrayView(m_buffer).sliced(lineFeed + 1, end - lineFeed - 1),
                m_bufferStart + lineFeed + 1 };
        }
        if (m_bufferStart == 0) {
            m_done = true;
            return RawPiece { QByteArrayView(m_buffer).first(m_end), 0 };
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
    // With 20000 bytes and a chunk of 8192, the first read starts at 11808; the next may take
    // 16384 but is held to the 11808 bytes left.
    const qint64 start = m_bufferStart - want;
    QByteArray bytes = readAt(*m_file, start, want);
    if (bytes.size() != want) {
        m_error = Utf8Text::readErrorText(m_path);
        m_done = true;
        return false;
    }
    // The line feeds of the bytes just read, found forwards (memchr is fast where a backward search
    // isn't); the bytes kept from before hold none.
    const char* const begin = bytes.constData();
    const char* const end = begin + want;
    for (const char* at = begin; at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (!at)
            break;
        // nextRaw() reads more only when this list is empty, and the new bytes become the buffer's
        // front, so these positions hold for the joined buffer.
        m_lineFeeds.push_back(at - begin);
    }
    // Only the unfinished line is carried over; views handed out earlier end with the old buffer.
    bytes.append(m_buffer.constData(), m_end);
    m_buffer = std::move(bytes);
    m_end = m_buffer.size();
    m_bufferStart = start;
    // Doubles up to the limit; the outer max keeps a larger size chosen by the caller from
    // shrinking.
    m_chunkSize = std::max(m_chunkSize, std::min(m_chunkSize * 2, kLargestRead));
    return true;
}

} // namespace qm
