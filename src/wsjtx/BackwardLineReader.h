#pragma once
// Reads a UTF-8 text file from its end towards its start, one line at a time. It hands out exactly the
// pieces that cutting the whole decoded file at every line feed gives, newest first (the first piece is
// the text after the last line feed, empty when the file ends with one), but reads and decodes only the
// bytes of the pieces asked for. So a growing log costs what its tail costs, and a damaged byte in a line
// never asked for goes unnoticed.
//
// A line feed byte never occurs inside a multi-byte UTF-8 sequence, which is why cutting the bytes first
// and decoding each piece gives the same texts as decoding first and cutting the text.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace qm {

class BackwardLineReader {
public:
    // Opens 'path' read-only at once; the file stays open while the reader lives. 'chunkSize' is the size
    // of the first read from the end; later reads grow with the line being looked at.
    explicit BackwardLineReader(const QString& path, qint64 chunkSize = 64 * 1024);

    // The next piece, newest first; nothing once the file's first piece was handed out, or on a failure
    // (then error() says why, in words for the operator).
    std::optional<QString> next();

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // The operator's text for a file that can't be opened or read ('fileName' is the last path component).
    static QString openErrorText(const QString& path);
    static QString encodingErrorText(const QString& path);
    // The whole file decoded as UTF-8 with the same rules as the pieces; nothing and 'error' set on a failure.
    static std::optional<QString> readWhole(const QString& path, QString* error);
    // 'bytes' as UTF-8; 'atFileStart' says whether they begin the file (a byte-order mark is dropped only there).
    static std::optional<QString> decode(const QByteArray& bytes, bool atFileStart);

    BackwardLineReader(const BackwardLineReader&) = delete;
    BackwardLineReader& operator=(const BackwardLineReader&) = delete;

private:
    bool readMore();
    std::optional<QString> piece(qsizetype from, qsizetype to);

    QString m_path;
    QFile m_file;
    qint64 m_chunkSize;
    QByteArray m_buffer; // bytes of the file from m_bufferStart on
    qint64 m_bufferStart = 0; // file offset of m_buffer's first byte
    qsizetype m_end = 0; // m_buffer's bytes from here on were handed out already
    bool m_done = false;
    QString m_error;
};

} // namespace qm
