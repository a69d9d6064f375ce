/*
 * Copies a log and its -wal piece by piece into a temporary folder, where SQLite merges the two.
 * copyOf() stamps both files before and after copying, and keeps the copy only if the stamps
 * agree. Callers share the kept copy, so replacing it removes the old folder only once its last
 * reader lets go.
 */
#include "LogCopies.h"

#include "logstatus/SqliteFileReader.h"
#include "logstatus/StatusAnswer.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace qm {

namespace {

class FoldedCopy final : public LogCopy {
public:
    QString path() const override { return m_dir.filePath(QStringLiteral("log.sqlite")); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir { QDir::tempPath() + QStringLiteral("/quellmark-log-XXXXXX") };
};

bool copyFile(const QString& from, const QString& to)
{
    const auto reader = SqliteFileReader::open(from);
    const qint64 size = reader ? reader->size().value_or(-1) : -1;
    QFile out(to);
    if (size < 0 || !out.open(QIODevice::WriteOnly))
        return false;
    // A file of 2.5 MiB is read as 1, 1 and 0.5 MiB; an empty one skips the loop and leaves an
    // empty copy.
    constexpr qint64 chunk = qint64(1) << 20;
    for (qint64 offset = 0; offset < size; offset += chunk) {
        const std::optional<QByteArray> bytes = reader->read(offset, std::min(chunk, size - offset));
        if (!bytes || out.write(*bytes) != bytes->size())
            return false;
    }
    // Writes are buffered, so a full disk may show only here.
    return out.flush();
}

} // namespace

LogCopies::Stamp LogCopies::stampOf(const QString& path)
{
    const QFileInfo log(path);
    const QFileInfo wal(path + QLatin1String("-wal"));
    // Size -1 tells an absent file from an empty one.
    return { log.exists() ? log.size() : -1, log.lastModified(), wal.exists() ? wal.size() : -1, wal.lastModified() };
}

std::shared_ptr<const LogCopy> LogCopies::copyOf(const QString& path, LogReadFailure* failure)
{
    const auto fail = [&](LogReadFailure why) {
        if (failure)
            *failure = why;
        return nullptr;
    };
    std::lock_guard lock(m_mutex);
    const Stamp stamp = stampOf(path);
    if (m_copy && m_path == path && m_stamp == stamp)
        return m_copy;

    auto copy = std::make_shared<FoldedCopy>();
    const bool copied = copy->isValid() && copyFile(path, copy->path())
        && copyFile(path + QLatin1String("-wal"), copy->path() + QLatin1String("-wal"));
    // Written meanwhile: the copy may hold half a change. Its program is at work; ask again later.
    if (stampOf(path) != stamp)
        return fail(LogReadFailure::Busy);
    // Tested after the stamps, so a copy that failed while the files changed counts as Busy.
    if (!copied)
        return fail(LogReadFailure::CantOpen);
    try {
        // Folds the -wal into the copy, which is then read like any log without a -wal.
        SQLite::Database folding(copy->path().toStdString(), SQLite::OPEN_READWRITE);
        folding.exec("PRAGMA journal_mode=DELETE");
    } catch (const std::exception&) {
        return fail(LogReadFailure::CantOpen);
    }
    // Set only on success: a failed attempt leaves the previous copy and its stamp in place.
    m_path = path;
    m_stamp = stamp;
    m_copy = copy;
    return copy;
}

} // namespace qm
