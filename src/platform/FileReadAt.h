#pragma once
// Reading a block at a given place of an open file. A file event reads a few blocks of a file it keeps open,
// and a seek through the file object costs a status query besides the seek itself; a positional read needs
// neither, and leaves the file's position where it was.

#include <QByteArray>
#include <QFile>

namespace qm {

// Up to 'length' bytes of the open file 'file' (one on a file system, with a descriptor) from 'offset': fewer
// only where the file ends before, none on a failure (callers that need them all compare the size).
QByteArray readAt(QFile& file, qint64 offset, qint64 length);

} // namespace qm
