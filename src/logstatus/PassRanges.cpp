/*
 * Cuts a table into consecutive ranges of row numbers and runs one combined statement over them
 * range by range. PassRanges::of finds a usable name for the row number, reads the lowest and
 * highest and derives step and count. condition() and bind() must be given the same placeholder
 * number, since one writes the placeholders that the other fills. RangedStatement joins head, open
 * filters and range condition, and keeps the prepared statement from one range to the next.
 */
#include "PassRanges.h"

#include "logstatus/LogDatabase.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <optional>

namespace qm {

PassRanges PassRanges::of(SQLite::Database& db, const QString& table)
{
    PassRanges ranges;
    if (table.isEmpty())
        return ranges;
    const QString quoted = quotedIdentifier(table);
    try {
        // A column of the table may carry one of the names of the row number: take a free one.
        QStringList columns;
        SQLite::Statement info(db, "SELECT lower(name) FROM pragma_table_info(?)");
        info.bind(1, table.toStdString());
        while (info.executeStep())
            columns.append(QString::fromStdString(info.getColumn(0).getString()));
        if (columns.isEmpty())
            return ranges;
        for (const char* name : { "rowid", "_rowid_", "oid" }) {
            if (!columns.contains(QLatin1String(name))) {
                ranges.m_rowNumber = quoted + QLatin1Char('.') + QLatin1String(name);
                break;
            }
        }
        if (ranges.m_rowNumber.isEmpty())
            return ranges;
        // Asked apart: SQLite finds a lone min() or max() of the row number at one end of the table.
        const auto bound = [&](const char* aggregate) {
            SQLite::Statement query(db,
                (QLatin1String("SELECT ") + QLatin1String(aggregate) + QLatin1Char('(') + ranges.m_rowNumber
                    + QLatin1String(") FROM ") + quoted)
                    .toStdString());
            return query.executeStep() && !query.getColumn(0).isNull()
                ? std::optional<qint64>(query.getColumn(0).getInt64())
                : std::nullopt;
        };
        const auto lowest = bound("min");
        const auto highest = bound("max");
        // An aggregate over an empty table still yields one row, holding NULL, which bound() turns
        // into an absent value.
        if (!lowest || !highest) {
            ranges.m_count = 0; // no rows
            return ranges;
        }
        ranges.m_lowest = *lowest;
        // Subtracted unsigned because row numbers may be negative: the distance between the
        // extremes can exceed a signed 64-bit number.
        const quint64 span = quint64(*highest) - quint64(*lowest);
        // The + 1 keeps the count within maxRanges. Rows 1 to 200000 give span 199999, step 3125
        // and 64 ranges; rows 1 to 5000 give step 2048 and 3 ranges.
        ranges.m_step = std::max(quint64(minRange), span / quint64(maxRanges) + 1);
        ranges.m_count = qsizetype(span / ranges.m_step) + 1;
    } catch (const std::exception& failure) {
        // A writer's lock would keep every statement after this one out as long again.
        if (isBusyFailure(failure))
            throw;
        // A fresh object, as m_rowNumber may be set already: returning 'ranges' would claim a
        // split with a step of 0.
        return {};
    }
    return ranges;
}

QString PassRanges::condition(int n) const
{
    if (!split())
        return {};
    return QLatin1String(" AND ") + m_rowNumber + QLatin1String(" >= ?") + QString::number(n) + QLatin1String(" AND ")
        + m_rowNumber + QLatin1String(" <= ?") + QString::number(n + 1);
}

void PassRanges::bind(SQLite::Statement& statement, int n, qsizetype range) const
{
    if (!split())
        return;
    statement.bind(n, static_cast<int64_t>(first(range)));
    statement.bind(n + 1, static_cast<int64_t>(last(range)));
}

QString bitSum(const QStringList& conditions)
{
    QStringList bits;
    // Takes at most 63 conditions, as SQLite's integers are signed 64-bit. A condition that is
    // NULL counts as not met. A row meeting conditions 0 and 2 gets 1 + 4 = 5.
    for (int i = 0; i < conditions.size(); ++i)
        bits.append(QLatin1String("(CASE WHEN ") + conditions.at(i) + QLatin1String(" THEN ")
            + QString::number(quint64(1) << i) + QLatin1String(" ELSE 0 END)"));
    return bits.join(QLatin1String(" + "));
}

RangedStatement::RangedStatement(SQLite::Database& db, QString head, QStringList filters, PassRanges ranges,
    int firstBound, std::function<void(SQLite::Statement&)> bindValues)
    : m_db(db)
    , m_head(std::move(head))
    , m_filters(std::move(filters))
    , m_ranges(std::move(ranges))
    , m_firstBound(firstBound)
    , m_bindValues(std::move(bindValues))
{
}

RangedStatement::~RangedStatement() = default;

SQLite::Statement& RangedStatement::forRange(qsizetype range, const QList<int>& open)
{
    // 'open' must not be empty, or the filter would be "()", which is no valid SQL. The comparison
    // heeds order, so the same numbers in another order prepare again.
    if (!m_statement || open != m_filtered) {
        QStringList filter;
        for (int i : open)
            filter.append(m_filters.at(i));
        const QString sql = m_head + QLatin1Char('(') + filter.join(QLatin1String(" OR ")) + QLatin1Char(')')
            + m_ranges.condition(m_firstBound);
        m_statement.reset();
        m_statement = std::make_unique<SQLite::Statement>(m_db, sql.toStdString());
        m_bindValues(*m_statement);
        m_filtered = open;
    } else {
        // A reset keeps the bound values, so only the range bounds need binding anew; SQLite
        // refuses to bind to a statement that is still being stepped.
        m_statement->reset();
    }
    m_ranges.bind(*m_statement, m_firstBound, range);
    return *m_statement;
}

} // namespace qm
