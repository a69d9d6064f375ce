#pragma once
// Private copies of a WAL-mode log whose -wal file holds changes but which has no -shm file: its
// program isn't running and left them there, or its files were copied or synced without the -shm.
//
// SQLite reads such a -wal only by writing beside it: it opens the -wal for writing, creates the -shm
// (or, in exclusive locking mode, keeps the index in memory but then checkpoints into the log on close,
// which a read-only connection must refuse). So the log and its -wal are copied into a temporary folder
// of our own, read there, and nothing is opened for writing or created beside the operator's log. A copy
// serves every call while the two files stay as they were; a copy still being read stays until its
// reader is done.

#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace qm {

enum class LogReadFailure;

// One copy, folded into a single file: no -wal beside it, nothing changes it, removed with the object.
class LogCopy {
public:
    virtual ~LogCopy() = default;
    virtual QString path() const = 0;
};

class LogCopies {
public:
    // A copy of the log at 'path' and its -wal as they are now; absent with the reason when none can be
    // made (Busy when the files changed while they were copied: their program is writing again).
    std::shared_ptr<const LogCopy> copyOf(const QString& path, LogReadFailure* failure = nullptr);

private:
    // What tells that the log or its -wal changed since a copy was made.
    struct Stamp {
        qint64 logSize = -1;
        QDateTime logModified;
        qint64 walSize = -1;
        QDateTime walModified;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const QString& path);

    std::mutex m_mutex; // one copy is made at a time; the others wait for it and take it
    QString m_path;
    Stamp m_stamp;
    std::shared_ptr<const LogCopy> m_copy;
};

} // namespace qm
