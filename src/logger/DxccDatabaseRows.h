#pragma once
// What the two DXCC database readers share: the read-only snapshot a load runs in, row iteration, and
// column reads that give a value of the expected storage class or nothing (a NULL or a value of another
// class), so that a malformed row can be skipped.

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QString>

#include <optional>

namespace qm::DxccDatabaseRows {

// A DXCC database opened read-only with one read transaction for the whole load: the file is locked once
// rather than once per query, and every query sees the same data. Nothing is written; it ends with a rollback.
class ReadSnapshot {
public:
    bool open(const QString& path)
    {
        try {
            m_db.emplace(path.toStdString(), SQLite::OPEN_READONLY);
        } catch (const std::exception&) {
            return false;
        }
        try {
            m_snapshot.emplace(*m_db);
        } catch (const std::exception&) {
            // without the transaction every query takes its own lock; the answers are the same
        }
        return true;
    }
    SQLite::Database& db() { return *m_db; }

private:
    std::optional<SQLite::Database> m_db;
    std::optional<SQLite::Transaction> m_snapshot; // declared last: ends before the connection closes
};

// Runs 'sql' and hands each row to 'each'; a query that fails yields no (further) rows.
template <typename Each> void forEachRow(SQLite::Database& db, const char* sql, Each each)
{
    try {
        SQLite::Statement query(db, sql);
        while (query.executeStep())
            each(query);
    } catch (const std::exception&) {
    }
}

inline std::optional<QString> text(const SQLite::Statement& row, const char* column)
{
    const SQLite::Column value = row.getColumn(column);
    if (!value.isText())
        return std::nullopt;
    return QString::fromUtf8(static_cast<const char*>(value.getBlob()), value.getBytes());
}

inline std::optional<qint64> integer(const SQLite::Statement& row, const char* column)
{
    const SQLite::Column value = row.getColumn(column);
    if (!value.isInteger())
        return std::nullopt;
    return value.getInt64();
}

// A zone that may be NULL: NULL reads like 0 (no zone).
inline std::optional<qint64> zone(const SQLite::Statement& row, const char* column)
{
    const SQLite::Column value = row.getColumn(column);
    if (value.isNull())
        return 0;
    if (!value.isInteger())
        return std::nullopt;
    return value.getInt64();
}

} // namespace qm::DxccDatabaseRows
