#pragma once
// The ranges of row numbers in which a combined status statement reads its leading table, in order: fixed
// steps from the table's lowest row number to its highest, at most maxRanges of them and none smaller than
// minRange numbers. Between two ranges a caller may leave out of its filter what it has found already;
// every row lies in exactly one range, so it is still read once.
//
// One range of all rows (split() false) when the table has no row number to read it by (a WITHOUT ROWID
// table, or every name of the row number taken by a column) or the bounds can't be read; no range at all
// when the table is empty.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace qm {

class PassRanges {
public:
    static constexpr qint64 minRange = 2048;
    static constexpr qint64 maxRanges = 64;

    // 'table' is a table name as the database writes it; it is quoted wherever it stands in SQL. A
    // writer's lock that outlasts the busy time-out is thrown on, as from any other statement of a call.
    static PassRanges of(SQLite::Database& db, const QString& table);

    qsizetype count() const { return m_count; }
    bool split() const { return !m_rowNumber.isEmpty(); }
    // The row number of the table in SQL, such as "logbook".rowid.
    const QString& rowNumber() const { return m_rowNumber; }
    // " AND <row number> >= ?<n> AND <row number> <= ?<n+1>" when split, else nothing.
    QString condition(int n) const;
    // Binds the bounds of 'range' to the placeholders of condition(n).
    void bind(SQLite::Statement& statement, int n, qsizetype range) const;

private:
    qint64 first(qsizetype range) const { return qint64(quint64(m_lowest) + quint64(range) * m_step); }
    qint64 last(qsizetype range) const
    {
        return range + 1 == m_count ? std::numeric_limits<qint64>::max() : first(range + 1) - 1;
    }

    QString m_rowNumber;
    qint64 m_lowest = 0;
    quint64 m_step = 0;
    qsizetype m_count = 1;
};

// "(CASE WHEN <c> THEN 2^i ELSE 0 END)" for the i-th condition, joined by " + ": a row's number whose bits
// tell which conditions the row meets.
QString bitSum(const QStringList& conditions);

// A combined statement "<head>(<filter> OR ...)" read range by range, whose filter holds only the
// conditions still open. It is prepared and bound again only when that set changes; between ranges of the
// same set it is only reset.
class RangedStatement {
public:
    // 'filters' are the conditions by number; 'bindValues' binds the values of the head and the filters
    // to each newly prepared statement; the bounds of a range take the placeholders from 'firstBound' on.
    RangedStatement(SQLite::Database& db, QString head, QStringList filters, PassRanges ranges, int firstBound,
        std::function<void(SQLite::Statement&)> bindValues);
    ~RangedStatement();

    const PassRanges& ranges() const { return m_ranges; }
    // The statement over 'range' filtered by the conditions numbered 'open', ready to step; it stays valid until
    // the next call.
    SQLite::Statement& forRange(qsizetype range, const QList<int>& open);

private:
    SQLite::Database& m_db;
    QString m_head;
    QStringList m_filters;
    PassRanges m_ranges;
    int m_firstBound;
    std::function<void(SQLite::Statement&)> m_bindValues;
    std::unique_ptr<SQLite::Statement> m_statement;
    QList<int> m_filtered; // the conditions of m_statement's filter
};

} // namespace qm
