/*
 * Takes a file's identity, size and last bytes, and compares a later mark with an earlier one to
 * tell appending from replacement. A failed status call or a short read gives nothing rather than
 * a partial mark.
 */
#include "FileMark.h"

#include "platform/FileReadAt.h"

#include <sys/stat.h>

namespace qm {

namespace {

FileIdentity identityOf(const struct stat& status)
{
    return { static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino) };
}

// 'length' bytes at 'offset'; nothing when they can't all be read.
std::optional<QByteArray> bytesAt(QFile& file, qint64 offset, qint64 length)
{
    QByteArray bytes = readAt(file, offset, length);
    if (bytes.size() != length)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<FileIdentity> FileIdentity::of(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

std::optional<FileMark> FileMark::of(QFile& file)
{
    // Identity and size from one status of the open file.
    struct stat status;
    if (file.handle() < 0 || ::fstat(file.handle(), &status) != 0)
        return std::nullopt;
    FileMark mark;
    mark.identity = identityOf(status);
    mark.size = static_cast<qint64>(status.st_size);
    // A file of 10 bytes gives a tail of 10 from offset 0, one of 200 gives 64 from offset 136.
    const qint64 tailLength = std::min(kTail, mark.size);
    std::optional<QByteArray> tail = bytesAt(file, mark.size - tailLength, tailLength);
    if (!tail)
        return std::nullopt;
    mark.tail = std::move(*tail);
    return mark;
}

bool FileMark::grewInto(QFile& file, const FileMark& now) const
{
    if (now.identity != identity || now.size < size)
        return false;
    if (now.size == size)
        return now.tail == tail;
    // Reads where the old tail stood, not the new end; a failed read equals no tail, so it counts
    // as not grown.
    return bytesAt(file, size - tail.size(), tail.size()) == tail;
}

} // namespace qm
