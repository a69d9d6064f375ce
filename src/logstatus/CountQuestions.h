#pragma once
// The count questions of one status call (RUMlog, RUMlogNG and Aether): each question decides one status
// key, true when at least one row of its table expression satisfies its where text.
//
// They can be asked one statement each, as written, or combined: all questions that read the same rows
// become columns "MAX(CASE WHEN <where text> THEN 1 ELSE 0 END)" of one statement over those rows, filtered
// by the OR of their attribute conditions (every where text is its condition AND more). The where texts
// are the same in both forms, with their placeholders numbered so that each value is bound once; a
// combined statement that fails answers nothing, and the caller then asks one by one, so a failing
// question still costs only its own key.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace SQLite { class Database; }

namespace qm {

// How a call asks its questions: combined where it can (the normal way), or one statement each.
enum class QueryForm { Combined, OneByOne };

struct CountQuestion {
    QString key;
    QString table;        // table expression of the statement asked alone
    int pass = 0;         // index of the rows it is combined into
    QString condition;    // the attribute condition that heads the where text
    QString where;        // placeholders "?" stand for 'parameters', in order
    QList<int> parameters; // indices of CountQuestions' values
};

class CountQuestions {
public:
    // A value to bind (an integer or a text); answers its index.
    int addValue(const QVariant& value);
    void add(CountQuestion question) { m_questions.append(std::move(question)); }
    const QList<CountQuestion>& questions() const { return m_questions; }

    // One "SELECT COUNT(*)" per question; a failing one leaves its key out.
    QVariantMap askOneByOne(SQLite::Database& db) const;
    // One statement per pass over passTables[pass]; absent when any of them fails.
    std::optional<QVariantMap> askCombined(SQLite::Database& db, const QStringList& passTables) const;

private:
    QString numbered(const CountQuestion& question) const;

    QVariantList m_values;
    QList<CountQuestion> m_questions;
};

} // namespace qm
