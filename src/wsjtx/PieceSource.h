#pragma once
// The pieces of ALL.TXT newest first (the file cut at every line feed, as BackwardLineReader hands them
// out), from the newest again as often as a scan asks: the scans of one event walk back from the end more
// than once.

#include "BackwardLineReader.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class PieceSource {
public:
    using RawPiece = BackwardLineReader::RawPiece;

    virtual ~PieceSource() = default;
    // The next walk starts again at the newest piece.
    virtual void rewind() = 0;
    // Nothing past the file's first piece, or on a failure.
    virtual std::optional<RawPiece> next() = 0;
};

// One source per event over a file the caller keeps open: the pieces the first walk was handed are kept,
// and a walk after it gets them again before the reader goes on, so that an event reads each byte of the
// file once. The first walk only looks for the newest line, so what is kept is mostly a line or two.
class FileSource final : public PieceSource {
public:
    // The file's bytes before 'end'; 'path' names it in error texts.
    FileSource(QFile& file, const QString& path, qint64 end);
    void rewind() override;
    std::optional<RawPiece> next() override;
    // Why the file could not be read; "" while it could.
    const QString& error() const { return m_error; }

private:
    struct KeptPiece {
        QByteArray bytes;
        qint64 offset = 0;
    };

    QFile& m_file;
    const QString& m_path;
    qint64 m_end;
    std::unique_ptr<BackwardLineReader> m_reader;
    std::vector<KeptPiece> m_kept;
    std::size_t m_replayed = 0; // the kept pieces handed out in this walk
    bool m_keeping = false;
    bool m_passedKept = false;
    QString m_error;
};

// The pieces of a text held whole.
class TextSource final : public PieceSource {
public:
    explicit TextSource(const QString& text);
    void rewind() override { m_index = m_pieces.size(); }
    std::optional<RawPiece> next() override;

private:
    QStringList m_pieces;
    qsizetype m_index = 0;
    QByteArray m_current;
};

// One piece, decoded when first asked for its text.
class Piece {
public:
    explicit Piece(const PieceSource::RawPiece& raw)
        : m_raw(raw)
    {
    }
    const PieceSource::RawPiece& raw() const { return m_raw; }
    // Nothing when the piece is not UTF-8.
    const std::optional<QString>& text()
    {
        if (!m_decoded) {
            m_text = BackwardLineReader::decode(m_raw.bytes, m_raw.offset == 0);
            m_decoded = true;
        }
        return m_text;
    }

private:
    PieceSource::RawPiece m_raw;
    bool m_decoded = false;
    std::optional<QString> m_text;
};

} // namespace qm
