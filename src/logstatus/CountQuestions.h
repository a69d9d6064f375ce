#pragma once
// The count questions of one status call (RUMlog, RUMlogNG and Aether): each question decides one status
// key, true when at least one row of its table expression satisfies its where text, the conjunction of
// its terms (the attribute condition first, then band, mode and QSL tests).
//
// They can be asked one statement each, as written, or combined: the questions that read the same rows
// share one statement over those rows, filtered by the OR of their attribute conditions, which computes
// each distinct term once per row and answers each question as MAX(term AND term ...). The terms, and
// so the SQL semantics of every question, are the same in both forms; placeholders are numbered so that
// each value is bound once. A combined statement that fails answers nothing, and the caller then asks
// one by one, so a failing question still costs only its own key.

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

    // In the given form; combined over passTables (none: the rows can't be combined), falling back on
    // one by one. A writer's lock that outlasts the busy time-out ends the asking with what was found.
    QVariantMap ask(SQLite::Database& db, QueryForm form, const QStringList& passTables, const StatusLog& log) const;

    // One "SELECT COUNT(*)" per question; a failing one leaves its key out. A question kept out by a
    // writer's lock ends the asking.
    QVariantMap askOneByOne(SQLite::Database& db) const;
    // One statement per pass over passTables[pass]; absent when any of them fails, with 'busy' set when
    // that was a writer's lock.
    std::optional<QVariantMap> askCombined(SQLite::Database& db, const QStringList& passTables, bool& busy) const;

private:
    QVariantList m_values;
    QList<CountQuestion> m_questions;
};

} // namespace qm
