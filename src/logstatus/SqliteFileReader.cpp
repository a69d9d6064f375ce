/*
 * Opens a file through SQLite's default VFS and reads its size and byte blocks with the VFS's own
 * methods, without a database connection. The reader owns both the file name and the file object,
 * and its destructor releases them on every path, including a failed open.
 */
#include "SqliteFileReader.h"

#include <sqlite3.h>

#include <limits>

namespace qm {

std::unique_ptr<SqliteFileReader> SqliteFileReader::open(const QString& path)
{
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || path.isEmpty())
        return nullptr;
    std::unique_ptr<SqliteFileReader> reader(new SqliteFileReader);
    // The VFS expects a main database's name in the form SQLite itself hands it.
    reader->m_name = sqlite3_create_filename(path.toUtf8().constData(), "", "", 0, nullptr);
    if (!reader->m_name)
        return nullptr;
    reader->m_storage = std::make_unique<char[]>(static_cast<size_t>(vfs->szOsFile));
    auto* file = reinterpret_cast<sqlite3_file*>(reader->m_storage.get());
    // Null tells afterwards whether xOpen left anything to close.
    file->pMethods = nullptr;
    int flags = 0;
    const int rc = vfs->xOpen(vfs, reader->m_name, file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags);
    // A file the VFS gave methods must be closed through them, even after a failed open.
    if (file->pMethods)
        reader->m_file = file;
    if (rc != SQLITE_OK)
        return nullptr;
    return reader;
}

SqliteFileReader::~SqliteFileReader()
{
    if (m_file)
        m_file->pMethods->xClose(m_file);
    // Freed only after xClose, because the VFS may use the name as long as the file is open.
    if (m_name)
        sqlite3_free_filename(m_name);
}

std::optional<qint64> SqliteFileReader::size() const
{
    sqlite3_int64 bytes = 0;
    if (!m_file || m_file->pMethods->xFileSize(m_file, &bytes) != SQLITE_OK)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> SqliteFileReader::read(qint64 offset, qint64 length) const
{
    // xRead takes its length as an int, so a longer one must be refused before the cast.
    if (!m_file || length < 0 || length > std::numeric_limits<int>::max())
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    // A short read is an error code of its own: 100 bytes asked of a 60-byte file give no answer,
    // not a partly filled array.
    if (m_file->pMethods->xRead(m_file, bytes.data(), static_cast<int>(length), offset) != SQLITE_OK)
        return std::nullopt;
    return bytes;
}

} // namespace qm
