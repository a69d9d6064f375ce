#pragma once
// What the two DXCC database readers share: the read-only snapshot a load runs in, row iteration, the
// joins asked once per entity rather than once per row, the entry an entity row gives, and column reads
// that give a value of the expected storage class or nothing (a NULL or a value of another class), so
// that a malformed row can be skipped.

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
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

// A parameterised query of a load, run once for each distinct value bound to it: 'fold' turns the rows of
// one run into a Value, which is remembered for the rest of the load. Within the load's read snapshot the
// same value gives the same rows in the same order, so the remembered Value is what running the query
// again would give. A query that fails (a missing table) gives the Value of no rows.
template <typename Key, typename Value> class QueryPerValue {
public:
    using Fold = std::function<void(const SQLite::Statement& row, Value& value)>;

    QueryPerValue(SQLite::Database& db, const char* sql, Fold fold)
        : m_fold(std::move(fold))
    {
        try {
            m_statement.emplace(db, sql);
        } catch (const std::exception&) {
        }
    }

    Value operator()(const Key& key)
    {
        const auto known = m_values.constFind(key);
        if (known != m_values.constEnd())
            return *known;
        Value value {};
        if (m_statement) {
            try {
                // a run that failed half-way must not leave its error to this one
                m_statement->tryReset();
                bind(key);
                while (m_statement->executeStep())
                    m_fold(*m_statement, value);
            } catch (const std::exception&) {
            }
        }
        return *m_values.insert(key, std::move(value));
    }

private:
    void bind(qint64 key) { m_statement->bind(1, static_cast<int64_t>(key)); }
    void bind(const QString& key) { m_statement->bind(1, key.toStdString()); }

    std::optional<SQLite::Statement> m_statement;
    Fold m_fold;
    QHash<Key, Value> m_values;
};

// The entry an entity's rows give under a prefix and under a whole call sign: the last usable row's.
struct JoinedEntity {
    std::optional<QVariantMap> prefix;
    QVariantMap exactCallsign;

    void take(QVariantMap entry)
    {
        exactCallsign = entry;
        exactCallsign.insert(QStringLiteral("ExactCallsign"), true);
        prefix = std::move(entry);
    }
};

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

// The columns of an entity row; no 'itu' where the ITU zone comes from a table of its own.
struct EntityColumns {
    const char* name;
    const char* cq;
    const char* adif;
    const char* itu = nullptr;
};

// The entry of an entity row under a prefix ("ExactCallsign" false), with the ITU zone when it is above 0;
// absent when a column holds no value of the storage class it is read as.
inline std::optional<QVariantMap> entityEntry(const SQLite::Statement& row, const EntityColumns& columns)
{
    const auto name = text(row, columns.name);
    const auto cq = integer(row, columns.cq);
    const auto itu = columns.itu ? zone(row, columns.itu) : std::optional<qint64>(0);
    const auto adif = integer(row, columns.adif);
    if (!name || !cq || !itu || !adif)
        return std::nullopt;
    QVariantMap entry;
    entry.insert(QStringLiteral("Entity"), *name);
    entry.insert(QStringLiteral("DXCC"), qlonglong(*adif));
    entry.insert(QStringLiteral("CQ"), QString::number(*cq));
    if (*itu > 0)
        entry.insert(QStringLiteral("ITU"), QString::number(*itu));
    entry.insert(QStringLiteral("ExactCallsign"), false);
    return entry;
}

} // namespace qm::DxccDatabaseRows
