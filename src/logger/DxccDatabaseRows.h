#pragma once
// Column reads shared by the two DXCC database readers: a value of the expected storage class, or
// nothing (a NULL or a value of another class), so that a malformed row can be skipped.

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QString>

#include <optional>

namespace qm::DxccDatabaseRows {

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
