#pragma once
// A read-only connection to a logging program's SQLite log, made for one status call.
//
// The logging program may be writing at the same moment, so the connection waits up to about 2 s on a
// lock instead of failing at once, and it never writes. It also never creates a file beside the log:
// SQLite makes (and, read-only, cannot remove) the -wal and -shm files of a WAL-mode log whose program
// is not running, so such a log, recognisable by its missing -shm file, is read as immutable, or, when
// its -wal holds changes, from a private copy (LogCopies). While the program runs, its -wal and -shm
// files exist and the normal read-only locking keeps both sides consistent.

#include "logstatus/StatusAnswer.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace qm {

class LogCopies;
class LogCopy;
class StatusLog;

class LogDatabase {
public:
    static constexpr int busyTimeoutMs = 2000;

    // Sets SQLite up for many short connections on several threads at once; to be called at start-up,
    // before any database is opened (later it changes nothing).
    static void prepareLibrary();

    // Absent when there is no file at the path (Missing, DanglingLink), SQLite can't open it (CantOpen),
    // or the private copy it needs can't be made (CantOpen, or Busy while its program writes); 'failure'
    // then tells which. The copies are kept in 'copies', or made for this connection alone without it.
    static std::unique_ptr<LogDatabase> open(
        const QString& path, LogCopies* copies = nullptr, LogReadFailure* failure = nullptr);
    // open(), then the name of the logging program's table: the first text of 'tableSql', a question to
    // sqlite_master. Without that table there is no connection either, and 'failure' is NoTable, or Busy
    // when a writer's lock kept the question out. 'log' traces the opening under the query's name.
    static std::unique_ptr<LogDatabase> openWithTable(const QString& path, LogCopies* copies,
        const std::string& tableSql, const StatusLog& log, LogReadFailure& failure);
    ~LogDatabase();

    // Missing or DanglingLink when no file is at the path (an empty path is CantOpen); absent when one is.
    static std::optional<LogReadFailure> missingFile(const QString& path);

    SQLite::Database& connection() { return *m_db; }
    // The table found by openWithTable(); empty after open().
    const QString& table() const { return m_table; }

    // The text in the first column of the first row of 'sql'; absent when there is no row, the column is
    // not a text or the query fails, with 'busy' set when a writer's lock kept it out.
    std::optional<QString> firstText(const std::string& sql, bool* busy = nullptr);

    LogDatabase(const LogDatabase&) = delete;
    LogDatabase& operator=(const LogDatabase&) = delete;

private:
    LogDatabase(std::shared_ptr<const LogCopy> copy, std::unique_ptr<SQLite::Database> db);
    std::shared_ptr<const LogCopy> m_copy; // the private copy read, kept until the connection is gone
    std::unique_ptr<SQLite::Database> m_db;
    QString m_table;
};

// Whether a failed statement met the lock of a writer that outlasted the busy time-out. A call stops
// asking then: every further statement would wait as long again, keeping a worker for minutes.
bool isBusyFailure(const std::exception& failure);

// A qlonglong is bound as an integer, any other value as its text.
void bindValue(SQLite::Statement& statement, int index, const QVariant& value);

// The SQL form of a table name as an identifier, whatever characters it holds.
QString quotedIdentifier(const QString& name);

} // namespace qm
