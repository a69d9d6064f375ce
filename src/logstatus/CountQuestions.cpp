/*
 * Finds out which of a set of count questions have at least one matching row. Values and terms are
 * registered first, the terms naming their values by index, and ask() then runs the questions. It
 * prefers combined passes, which read each row as a bit mask of the terms it satisfies, and falls
 * back to one COUNT per question when they give no result. A key is present, with true, only for a
 * question with a match; an empty optional from ask() means the database was busy.
 */
#include "CountQuestions.h"

#include "logstatus/LogDatabase.h"
#include "logstatus/PassRanges.h"
#include "logstatus/StatusLog.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QSet>

#include <algorithm>

namespace qm {

namespace {

// The term with its placeholders numbered after the values they stand for ("?" -> "?3").
QString numbered(const CountTerm& term)
{
    QString out;
    out.reserve(term.text.size() + 4 * term.parameters.size());
    qsizetype next = 0;
    for (const QChar c : term.text) {
        // Indexes start at 0 and SQLite's parameter numbers at 1, hence the added one. Terms that
        // use the same value share its number, so it is bound once per statement.
        if (c == QLatin1Char('?') && next < term.parameters.size())
            out += QLatin1Char('?') + QString::number(term.parameters.at(next++) + 1);
        else
            out += c;
    }
    return out;
}

// A question of a combined pass not yet answered: the bits of its terms, and the bit of its attribute
// condition, which keeps the rows it may need in the pass's filter.
struct OpenQuestion {
    QString key;
    quint64 needs;
    int condition;
};

} // namespace

int CountQuestions::addValue(const QVariant& value)
{
    m_values.append(value);
    return static_cast<int>(m_values.size() - 1);
}

std::optional<CountTerm> CountQuestions::bandTerm(const QString& column, const std::optional<QString>& band)
{
    if (!band)
        return std::nullopt;
    return CountTerm { column + QStringLiteral(" = ? COLLATE NOCASE"), { addValue(*band) } };
}

std::optional<CountTerm> CountQuestions::modeTerm(const QString& column, const std::optional<QStringList>& group)
{
    // No group means no mode term at all. An empty group still makes one, "IN ()", which SQLite
    // accepts and which matches no row.
    if (!group)
        return std::nullopt;
    QStringList marks;
    QList<int> values;
    for (const QString& text : *group) {
        values.append(addValue(text));
        marks.append(QStringLiteral("?"));
    }
    return CountTerm {
        column + QLatin1String(" IN (") + marks.join(QLatin1Char(',')) + QLatin1String(") COLLATE NOCASE"), values
    };
}

std::optional<QVariantMap> CountQuestions::ask(
    SQLite::Database& db, QueryForm form, const QList<CountPass>& passes, const StatusLog& log) const
{
    if (form == QueryForm::OneByOne)
        return askOneByOne(db);
    if (!passes.isEmpty()) {
        bool busy = false;
        if (auto answer = askCombined(db, passes, busy))
            return answer;
        // A busy database ends the attempt here, as the single questions would need the same
        // database. Other failures, or too many distinct terms, leave the flag false and fall
        // through to them.
        if (busy)
            return std::nullopt;
    }
    log.trace(QStringLiteral("Asking each count question alone"));
    return askOneByOne(db);
}

std::optional<QVariantMap> CountQuestions::askOneByOne(SQLite::Database& db) const
{
    QVariantMap answer;
    for (const CountQuestion& question : m_questions) {
        QStringList where;
        QList<int> parameters;
        for (const CountTerm& term : question.terms) {
            where.append(term.text);
            // Unnumbered "?" marks count from left to right over the whole statement, so the
            // values must be gathered in the same order as the term texts.
            parameters.append(term.parameters);
        }
        const QString sql = QLatin1String("SELECT COUNT(*) FROM ") + question.table + QLatin1String(" WHERE ")
            + where.join(QLatin1String(" AND "));
        try {
            SQLite::Statement statement(db, sql.toStdString());
            for (int i = 0; i < parameters.size(); ++i)
                bindValue(statement, i + 1, m_values.at(parameters.at(i)));
            if (statement.executeStep() && statement.getColumn(0).getInt64() > 0)
                answer.insert(question.key, true);
        } catch (const std::exception& failure) {
            // A failed question only leaves its own key out.
            if (isBusyFailure(failure))
                return std::nullopt;
        }
    }
    return answer;
}

std::optional<QVariantMap> CountQuestions::askCombined(
    SQLite::Database& db, const QList<CountPass>& passes, bool& busy) const
{
    busy = false;
    QVariantMap answer;
    try {
        // One snapshot of the log for all passes and ranges, as one statement would see. Nothing is written.
        SQLite::Transaction snapshot(db);
        for (int pass = 0; pass < passes.size(); ++pass) {
            // The distinct terms of the pass, each a bit of the row's number; each question as the bits of
            // its terms, answered by any row whose number holds all of them.
            QStringList terms;
            // Indexes of the values that this pass's terms mention; the others are left unbound.
            QList<int> used;
            QList<OpenQuestion> open;
            for (const CountQuestion& question : m_questions) {
                if (question.pass != pass || question.terms.isEmpty())
                    continue;
                OpenQuestion asked { question.key, 0, 0 };
                for (const CountTerm& term : question.terms) {
                    // The value numbers are part of the text, so equal texts are the same
                    // condition and share one bit, as a band term does when several questions use
                    // it.
                    const QString text = QLatin1Char('(') + numbered(term) + QLatin1Char(')');
                    qsizetype index = terms.indexOf(text);
                    if (index < 0) {
                        index = terms.size();
                        terms.append(text);
                        for (int p : term.parameters)
                            if (!used.contains(p))
                                used.append(p);
                    }
                    // A term beyond the mask's width has no bit. Returning with 'busy' still false
                    // sends ask() to the single questions.
                    if (index >= maskBits)
                        return std::nullopt;
                    // A question built on terms 0, 1 and 3 needs 1 + 2 + 8 = 11.
                    asked.needs |= quint64(1) << index;
                    // Addresses are compared, so this holds for the leading term only: whoever
                    // adds a question must put its attribute condition first.
                    if (&term == &question.terms.first())
                        asked.condition = int(index);
                }
                open.append(asked);
            }
            if (open.isEmpty())
                continue;
            // "CASE WHEN" tests each term as the WHERE clause of its own count would.
            const QString head = QLatin1String("SELECT ") + bitSum(terms) + QLatin1String(" FROM ")
                + passes.at(pass).table + QLatin1String(" WHERE ");
            // The number passed after the ranges is the first free parameter: with five values, ?1
            // to ?5 are taken and 6 is next.
            RangedStatement statement(db, head, terms, PassRanges::of(db, passes.at(pass).leadingTable),
                int(m_values.size()) + 1, [&](SQLite::Statement& bound) {
                    for (int p : used)
                        bindValue(bound, p + 1, m_values.at(p));
                });
            // Kept across the ranges of a pass. A mask met before can be skipped, because every
            // open question it satisfies was answered and removed the first time.
            QSet<quint64> seen;
            for (qsizetype range = 0; range < statement.ranges().count() && !open.isEmpty(); ++range) {
                // Rebuilt for each range, so the condition of an answered question drops out of
                // the filter unless another open question still needs it.
                QList<int> conditions;
                for (const OpenQuestion& question : open)
                    if (!conditions.contains(question.condition))
                        conditions.append(question.condition);
                std::sort(conditions.begin(), conditions.end());
                SQLite::Statement& rows = statement.forRange(range, conditions);
                while (!open.isEmpty() && rows.executeStep()) {
                    const quint64 mask = quint64(rows.getColumn(0).getInt64());
                    if (seen.contains(mask))
                        continue;
                    seen.insert(mask);
                    // Going backwards keeps the positions still to be visited unchanged when an
                    // entry is removed.
                    for (qsizetype i = open.size() - 1; i >= 0; --i) {
                        // Mask 11 answers questions that need 3 or 11, but not one that needs 4.
                        if ((mask & open.at(i).needs) == open.at(i).needs) {
                            answer.insert(open.at(i).key, true);
                            open.removeAt(i);
                        }
                    }
                }
            }
        }
    } catch (const std::exception& failure) {
        // Answers gathered so far are discarded, since ask() either gives up or puts all questions
        // again.
        busy = isBusyFailure(failure);
        return std::nullopt;
    }
    return answer;
}

} // namespace qm
