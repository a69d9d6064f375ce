#include "LogDatabase.h"

#include "platform/Dispatch.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <thread>

namespace qm {

namespace {

// A query of work that is cancelled (the program ends) stops at once, also while it waits for a writer's
// lock: SQLite asks these two between steps of its work and between tries for the lock.
constexpr int kProgressSteps = 1000;
constexpr int kLockPollMs = 10;

int stopWhenCancelled(void*)
{
    return Dispatch::cancelled() ? 1 : 0;
}

int waitForLock(void*, int tries)
{
    if (Dispatch::cancelled() || tries * kLockPollMs >= LogDatabase::busyTimeoutMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
    return 1;
}

void followCancellation(SQLite::Database& db)
{
    sqlite3_progress_handler(db.getHandle(), kProgressSteps, stopWhenCancelled, nullptr);
    sqlite3_busy_handler(db.getHandle(), waitForLock, nullptr);
}

// Bytes 18 and 19 of the database header are 2 in WAL mode.
bool isWalDatabase(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    return header.size() == 100 && header.startsWith(QByteArrayLiteral("SQLite format 3\0"))
        && (header.at(18) == 2 || header.at(19) == 2);
}

std::string uriFor(const QString& path)
{
    const bool writerPresent
        = QFileInfo::exists(path + QLatin1String("-shm")) && QFileInfo::exists(path + QLatin1String("-wal"));
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(
        isWalDatabase(path) && !writerPresent ? QStringLiteral("mode=ro&immutable=1") : QStringLiteral("mode=ro"));
    return url.toEncoded().toStdString();
}

} // namespace

LogDatabase::LogDatabase(std::unique_ptr<SQLite::Database> db)
    : m_db(std::move(db))
{
}

LogDatabase::~LogDatabase() = default;

std::unique_ptr<LogDatabase> LogDatabase::open(const QString& path)
{
    // SQLite would answer an empty name with a private temporary database.
    if (path.isEmpty())
        return nullptr;
    try {
        auto db
            = std::make_unique<SQLite::Database>(uriFor(path), SQLite::OPEN_READONLY | SQLite::OPEN_URI, busyTimeoutMs);
        followCancellation(*db);
        return std::unique_ptr<LogDatabase>(new LogDatabase(std::move(db)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::optional<QString> LogDatabase::firstText(const std::string& sql)
{
    try {
        SQLite::Statement query(*m_db, sql);
        if (query.executeStep() && query.getColumn(0).isText())
            return QString::fromStdString(query.getColumn(0).getString());
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool isBusyFailure(const std::exception& failure)
{
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&failure);
    return sqlite && (sqlite->getErrorCode() == SQLITE_BUSY || sqlite->getErrorCode() == SQLITE_LOCKED);
}

QString quotedIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace qm
