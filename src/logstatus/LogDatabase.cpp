#include "LogDatabase.h"

#include "logstatus/LogCopies.h"
#include "logstatus/SqliteFileReader.h"
#include "logstatus/StatusLog.h"
#include "platform/Dispatch.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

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

// A statement's plan does not depend on the values bound to it. Otherwise SQLite prepares a statement whose
// plan might (one with a LIKE pattern, as a grid question has) once more at its first step after the values
// are bound, and every statement of a call is bound once: each would be compiled twice.
void keepPlansWhateverIsBound(SQLite::Database& db)
{
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
}

// Bytes 18 and 19 of the database header are 2 in WAL mode.
bool isWalDatabase(const QString& path)
{
    const auto reader = SqliteFileReader::open(path);
    const std::optional<QByteArray> header = reader ? reader->read(0, 100) : std::nullopt;
    return header && header->startsWith(QByteArrayLiteral("SQLite format 3\0"))
        && (header->at(18) == 2 || header->at(19) == 2);
}

// How the log must be read so that nothing is created or written beside it.
enum class ReadMode { Shared, Immutable, PrivateCopy };

ReadMode readModeOf(const QString& path)
{
    if (!isWalDatabase(path))
        return ReadMode::Shared;
    const QFileInfo wal(path + QLatin1String("-wal"));
    const bool shm = QFileInfo::exists(path + QLatin1String("-shm"));
    if (shm && wal.exists())
        return ReadMode::Shared;
    // A -wal of its 32-byte header alone holds no change.
    return !shm && wal.exists() && wal.size() > 32 ? ReadMode::PrivateCopy : ReadMode::Immutable;
}

std::string uriFor(const QString& path, bool immutable)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(immutable ? QStringLiteral("mode=ro&immutable=1") : QStringLiteral("mode=ro"));
    return url.toEncoded().toStdString();
}

} // namespace

LogDatabase::LogDatabase(std::shared_ptr<const LogCopy> copy, std::unique_ptr<SQLite::Database> db)
    : m_copy(std::move(copy))
    , m_db(std::move(db))
{
}

LogDatabase::~LogDatabase() = default;

std::optional<LogReadFailure> LogDatabase::missingFile(const QString& path)
{
    // SQLite would answer an empty name with a private temporary database.
    if (path.isEmpty())
        return LogReadFailure::CantOpen;
    const QFileInfo file(path);
    if (file.exists())
        return std::nullopt;
    return file.isSymLink() ? LogReadFailure::DanglingLink : LogReadFailure::Missing;
}

std::unique_ptr<LogDatabase> LogDatabase::open(const QString& path, LogCopies* copies, LogReadFailure* failure)
{
    const auto fail = [&](LogReadFailure why) {
        if (failure)
            *failure = why;
        return nullptr;
    };
    if (const auto missing = missingFile(path))
        return fail(*missing);
    std::shared_ptr<const LogCopy> copy;
    const ReadMode mode = readModeOf(path);
    if (mode == ReadMode::PrivateCopy) {
        LogCopies own;
        LogReadFailure why = LogReadFailure::CantOpen;
        copy = (copies ? copies : &own)->copyOf(path, &why);
        if (!copy)
            return fail(why);
    }
    try {
        auto db = std::make_unique<SQLite::Database>(
            copy ? uriFor(copy->path(), true) : uriFor(path, mode == ReadMode::Immutable),
            SQLite::OPEN_READONLY | SQLite::OPEN_URI, busyTimeoutMs);
        followCancellation(*db);
        keepPlansWhateverIsBound(*db);
        return std::unique_ptr<LogDatabase>(new LogDatabase(std::move(copy), std::move(db)));
    } catch (const std::exception&) {
        return fail(LogReadFailure::CantOpen);
    }
}

void LogDatabase::prepareLibrary()
{
    // SQLite counts every allocation in process-wide statistics under one mutex, which nothing here reads;
    // with status queries on every worker thread that mutex, not the queries, took most of their time.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

std::unique_ptr<LogDatabase> LogDatabase::openWithTable(
    const QString& path, LogCopies* copies, const std::string& tableSql, const StatusLog& log, LogReadFailure& failure)
{
    auto db = open(path, copies, &failure);
    if (!db)
        return nullptr;
    log.trace(path + QLatin1String("Opened"));
    bool busy = false;
    const std::optional<QString> table = db->firstText(tableSql, &busy);
    if (!table) {
        failure = busy ? LogReadFailure::Busy : LogReadFailure::NoTable;
        return nullptr;
    }
    db->m_table = *table;
    return db;
}

std::optional<QString> LogDatabase::firstText(const std::string& sql, bool* busy)
{
    if (busy)
        *busy = false;
    try {
        SQLite::Statement query(*m_db, sql);
        if (query.executeStep() && query.getColumn(0).isText())
            return QString::fromStdString(query.getColumn(0).getString());
    } catch (const std::exception& failure) {
        if (busy)
            *busy = isBusyFailure(failure);
    }
    return std::nullopt;
}

bool isBusyFailure(const std::exception& failure)
{
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&failure);
    return sqlite && (sqlite->getErrorCode() == SQLITE_BUSY || sqlite->getErrorCode() == SQLITE_LOCKED);
}

void bindValue(SQLite::Statement& statement, int index, const QVariant& value)
{
    if (value.typeId() == QMetaType::LongLong)
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
    else
        statement.bind(index, value.toString().toStdString());
}

QString quotedIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace qm
