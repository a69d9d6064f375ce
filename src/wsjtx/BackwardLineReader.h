#pragma once
// Reads a UTF-8 text file from its end towards its start, one line at a time. It hands out exactly the
// pieces that cutting the whole decoded file at every line feed gives, newest first (the first piece is
// the text after the last line feed, empty when the file ends with one), but reads and decodes only the
// bytes of the pieces asked for. So a growing log costs what its tail costs, and a damaged byte in a line
// never asked for goes unnoticed.
//
// A line feed byte never occurs inside a multi-byte UTF-8 sequence, which is why cutting the bytes first
// and decoding each piece gives the same texts as decoding first and cutting the text.
//
// Reads start small (most events need only the last lines) and grow while the reader goes further back,
// so a scan over a whole large file takes few reads; what is held at a time is one read and one line.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class BackwardLineReader {
public:
    // Opens 'path' read-only at once; the file stays open while the reader lives. 'chunkSize' is the size
    // of the first read from the end; later reads grow with the line being looked at.
    explicit BackwardLineReader(const QString& path, qint64 chunkSize = 8 * 1024);
    // Over a file the caller has open and keeps open, from byte 'end' back (bytes from there on belong to
    // a later event). 'path' names it in error texts.
    BackwardLineReader(QFile& file, const QString& path, qint64 end, qint64 chunkSize = 8 * 1024);

    // The next piece, newest first; nothing once the file's first piece was handed out, or on a failure
    // (then error() says why, in words for the operator).
    std::optional<QString> next();

    struct RawPiece {
        QByteArrayView bytes; // valid until the next call
        qint64 offset = 0; // of its first byte in the file
    };
    // The same pieces undecoded, for readers that look at most lines only for a word or two of ASCII and
    // decode the few they use (decode()). A read failure ends them as next() does.
    std::optional<RawPiece> nextRaw();

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // The operator's text for a file that can't be opened or read ('fileName' is the last path component).
    static QString openErrorText(const QString& path);
    static QString encodingErrorText(const QString& path);
    // The log line for a line at byte 'offset' that is not UTF-8 and is skipped.
    static QString skippedLineText(const QString& path, qint64 offset);
    // The whole file decoded as UTF-8 with the same rules as the pieces; nothing and 'error' set on a failure.
    static std::optional<QString> readWhole(const QString& path, QString* error);
    // 'bytes' as UTF-8; 'atFileStart' says whether they begin the file (a byte-order mark is dropped only there).
    static std::optional<QString> decode(QByteArrayView bytes, bool atFileStart);

    BackwardLineReader(const BackwardLineReader&) = delete;
    BackwardLineReader& operator=(const BackwardLineReader&) = delete;

private:
    bool readMore();

    QString m_path;
    std::unique_ptr<QFile> m_ownFile; // when the reader opened the file itself
    QFile* m_file;
    qint64 m_chunkSize;
    QByteArray m_buffer; // bytes of the file from m_bufferStart on
    qint64 m_bufferStart = 0; // file offset of m_buffer's first byte
    qsizetype m_end = 0; // m_buffer's bytes from here on were handed out already
    std::vector<qsizetype> m_lineFeeds; // where m_buffer holds line feeds before m_end, in order
    bool m_done = false;
    QString m_error;
};

} // namespace qm
