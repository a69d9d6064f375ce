#pragma once
// Reads the bytes of a log file through SQLite's own file layer instead of a plain descriptor.
//
// The locks SQLite takes on a file belong to the process, and closing any descriptor of that file drops
// them all: a plain read of the log (its header, or a copy of it) while another status call holds a read
// lock on it would let the logging program write under that reader. SQLite's layer knows its own locks
// and keeps such a descriptor open until they are released.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3_file;

namespace qm {

class SqliteFileReader {
public:
    // Opens the file read-only; absent when it can't be opened.
    static std::unique_ptr<SqliteFileReader> open(const QString& path);
    ~SqliteFileReader();

    // The file's size; absent on a failure.
    std::optional<qint64> size() const;
    // 'length' bytes from 'offset'; absent when the file holds fewer or the read fails.
    std::optional<QByteArray> read(qint64 offset, qint64 length) const;

    SqliteFileReader(const SqliteFileReader&) = delete;
    SqliteFileReader& operator=(const SqliteFileReader&) = delete;

private:
    SqliteFileReader() = default;

    const char* m_name = nullptr; // made by SQLite, valid until the file is closed
    std::unique_ptr<char[]> m_storage; // the VFS's file object
    sqlite3_file* m_file = nullptr;
};

} // namespace qm
