/*
 * Fills a buffer with repeated pread calls, since one call may return fewer bytes than asked for.
 */
#include "FileReadAt.h"

#include <cerrno>

#include <unistd.h>

namespace qm {

QByteArray readAt(QFile& file, qint64 offset, qint64 length)
{
    if (offset < 0 || length <= 0)
        return {};
    const int fd = file.handle();
    if (fd < 0)
        return {};
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes.data() + done, static_cast<size_t>(length - done),
            static_cast<off_t>(offset + done));
        // A signal interrupted the call before it read anything, so the same range is asked for
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace qm
