#pragma once
// The count questions of one status call (RUMlog, RUMlogNG and Aether): each question decides one status
// key, true when at least one row of its table expression satisfies its where text, the conjunction of
// its terms (the attribute condition first, then band, mode and QSL tests).
//
// They can be asked one statement each, as written, or combined: the questions that read the same rows
// share one pass over those rows, filtered by the OR of their attribute conditions, in which each row
// gives one number with a bit for each distinct term that holds for it; a question is answered by a row
// whose number holds the bits of all its terms. The terms, and so the SQL semantics of every question,
// are the same in both forms; placeholders are numbered so that each value is bound once. A combined
// statement that fails answers nothing, and the caller then asks one by one, so a failing question still
// costs only its own key.
//
// A pass reads its rows in ranges of row numbers of its leading table, and the filter of each range
// leaves out the attribute conditions whose questions are all answered: a common zone or entity is
// settled within the first few thousand QSOs, and the rest of a large log is read for the rarer values
// only. Every row is still read once, in exactly one range.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace SQLite {
class Database;
}

namespace qm {

class StatusLog;

// How a call asks its questions: combined where it can (the normal way), or one statement each.
enum class QueryForm { Combined, OneByOne };

// A piece of a where text; each "?" in it stands for one of 'parameters', in order.
struct CountTerm {
    QString text;
    QList<int> parameters; // indices of CountQuestions' values
};

// The rows of one combined statement: a table expression, and its leading table (the first it names),
// by whose row numbers the rows are read in ranges; without one, all rows are read at once.
struct CountPass {
    QString table;
    QString leadingTable;
};

struct CountQuestion {
    QString key;
    QString table; // table expression of the statement asked alone
    int pass = 0; // index of the rows it is combined into
    QList<CountTerm> terms; // joined by " AND "; the first is the attribute condition
};

class CountQuestions {
public:
    // A value to bind (an integer or a text); answers its index.
    int addValue(const QVariant& value);
    // "<column> = ? COLLATE NOCASE" for a band text; nothing without one.
    std::optional<CountTerm> bandTerm(const QString& column, const std::optional<QString>& band);
    // "<column> IN (?,…) COLLATE NOCASE" for a data-mode group, each text bound; nothing without a group.
    // The COLLATE after the list stays where it was, applying to the result of the IN test, so the list
    // is compared with the column's own collation.
    std::optional<CountTerm> modeTerm(const QString& column, const std::optional<QStringList>& group);
    void add(CountQuestion question) { m_questions.append(std::move(question)); }
    const QList<CountQuestion>& questions() const { return m_questions; }

    // In the given form; combined over the passes (none: the rows can't be combined), falling back on
    // one by one. Absent when a writer's lock that outlasts the busy time-out kept a question out: the
    // asking ends there, and what was found so far is no answer.
    std::optional<QVariantMap> ask(
        SQLite::Database& db, QueryForm form, const QList<CountPass>& passes, const StatusLog& log) const;

    // One "SELECT COUNT(*)" per question; a failing one leaves its key out. Absent when a question was
    // kept out by a writer's lock, which ends the asking.
    std::optional<QVariantMap> askOneByOne(SQLite::Database& db) const;
    // Question.pass indexes 'passes'. Absent when a statement fails (with 'busy' set when that was a
    // writer's lock) or a pass has more distinct terms than a row's number holds.
    std::optional<QVariantMap> askCombined(SQLite::Database& db, const QList<CountPass>& passes, bool& busy) const;

private:
    static constexpr int maskBits = 63;

    QVariantList m_values;
    QList<CountQuestion> m_questions;
};

} // namespace qm
