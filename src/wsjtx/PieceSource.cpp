#include "PieceSource.h"

namespace qm {

FileSource::FileSource(QFile& file, const QString& path, qint64 end)
    : m_file(file)
    , m_path(path)
    , m_end(end)
{
}

void FileSource::rewind()
{
    m_replayed = 0;
    if (m_reader && !m_passedKept) {
        m_keeping = false;
        return;
    }
    // A walk went past the kept pieces without keeping them: only a new reader has them again.
    m_reader = std::make_unique<BackwardLineReader>(m_file, m_path, m_end);
    m_kept.clear();
    m_keeping = true;
    m_passedKept = false;
}

std::optional<PieceSource::RawPiece> FileSource::next()
{
    if (m_replayed < m_kept.size()) {
        const KeptPiece& kept = m_kept.at(m_replayed++);
        return RawPiece { kept.bytes, kept.offset };
    }
    std::optional<RawPiece> piece = m_reader->nextRaw();
    if (!piece) {
        if (m_reader->failed())
            m_error = m_reader->error();
    } else if (m_keeping) {
        m_kept.push_back(KeptPiece { piece->bytes.toByteArray(), piece->offset });
        m_replayed = m_kept.size();
    } else {
        m_passedKept = true;
    }
    return piece;
}

TextSource::TextSource(const QString& text)
    : m_pieces(text.split(u'\n'))
{
}

std::optional<PieceSource::RawPiece> TextSource::next()
{
    if (m_index == 0)
        return std::nullopt;
    m_current = m_pieces.at(--m_index).toUtf8();
    // Decoded already: no piece starts a file (offset -1), so a byte-order mark stays what it was.
    return RawPiece { m_current, -1 };
}

} // namespace qm
