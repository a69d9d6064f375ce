#include "CountQuestions.h"

#include "logstatus/LogDatabase.h"
#include "logstatus/StatusLog.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace qm {

namespace {

void bindValue(SQLite::Statement& statement, int index, const QVariant& value)
{
    if (value.typeId() == QMetaType::LongLong)
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
    else
        statement.bind(index, value.toString().toStdString());
}

// The term with its placeholders numbered after the values they stand for ("?" -> "?3").
QString numbered(const CountTerm& term)
{
    QString out;
    out.reserve(term.text.size() + 4 * term.parameters.size());
    qsizetype next = 0;
    for (const QChar c : term.text) {
        if (c == QLatin1Char('?') && next < term.parameters.size())
            out += QLatin1Char('?') + QString::number(term.parameters.at(next++) + 1);
        else
            out += c;
    }
    return out;
}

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
    if (!group)
        return std::nullopt;
    QStringList marks;
    QList<int> values;
    for (const QString& text : *group) {
        values.append(addValue(text));
        marks.append(QStringLiteral("?"));
    }
    return CountTerm { column + QLatin1String(" IN (") + marks.join(QLatin1Char(',')) + QLatin1String(") COLLATE NOCASE"),
        values };
}

QVariantMap CountQuestions::ask(
    SQLite::Database& db, QueryForm form, const QStringList& passTables, const StatusLog& log) const
{
    if (form == QueryForm::OneByOne)
        return askOneByOne(db);
    if (!passTables.isEmpty()) {
        bool busy = false;
        if (auto answer = askCombined(db, passTables, busy))
            return *answer;
        if (busy)
            return {};
    }
    log.trace(QStringLiteral("Asking each count question alone"));
    return askOneByOne(db);
}

QVariantMap CountQuestions::askOneByOne(SQLite::Database& db) const
{
    QVariantMap answer;
    for (const CountQuestion& question : m_questions) {
        QStringList where;
        QList<int> parameters;
        for (const CountTerm& term : question.terms) {
            where.append(term.text);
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
                break;
        }
    }
    return answer;
}

std::optional<QVariantMap> CountQuestions::askCombined(
    SQLite::Database& db, const QStringList& passTables, bool& busy) const
{
    busy = false;
    QVariantMap answer;
    try {
        for (int pass = 0; pass < passTables.size(); ++pass) {
            QStringList terms, conditions, aggregates, keys;
            QList<int> used;
            for (const CountQuestion& question : m_questions) {
                if (question.pass != pass || question.terms.isEmpty())
                    continue;
                QStringList refs;
                for (const CountTerm& term : question.terms) {
                    const QString text = QLatin1Char('(') + numbered(term) + QLatin1Char(')');
                    qsizetype index = terms.indexOf(text);
                    if (index < 0) {
                        index = terms.size();
                        terms.append(text);
                        for (int p : term.parameters)
                            if (!used.contains(p))
                                used.append(p);
                    }
                    refs.append(QLatin1Char('t') + QString::number(index));
                }
                const QString condition = QLatin1Char('t')
                    + QString::number(
                        terms.indexOf(QLatin1Char('(') + numbered(question.terms.first()) + QLatin1Char(')')));
                if (!conditions.contains(condition))
                    conditions.append(condition);
                aggregates.append(QLatin1String("MAX(") + refs.join(QLatin1String(" AND ")) + QLatin1Char(')'));
                keys.append(question.key);
            }
            if (keys.isEmpty())
                continue;
            // Each term is computed once per row in the inner statement; its LIMIT keeps SQLite from
            // folding it into the aggregate and so computing every term again for each question.
            QStringList columns, filter;
            for (int i = 0; i < terms.size(); ++i)
                columns.append(terms.at(i) + QLatin1String(" AS t") + QString::number(i));
            for (const QString& condition : conditions)
                filter.append(terms.at(condition.mid(1).toInt()));
            const QString sql = QLatin1String("SELECT ") + aggregates.join(QLatin1String(", "))
                + QLatin1String(" FROM (SELECT ") + columns.join(QLatin1String(", ")) + QLatin1String(" FROM ")
                + passTables.at(pass) + QLatin1String(" WHERE ") + filter.join(QLatin1String(" OR "))
                + QLatin1String(" LIMIT -1)");
            SQLite::Statement statement(db, sql.toStdString());
            for (int p : used)
                bindValue(statement, p + 1, m_values.at(p));
            if (!statement.executeStep())
                return std::nullopt;
            for (int i = 0; i < keys.size(); ++i)
                if (statement.getColumn(i).getInt64() > 0)
                    answer.insert(keys.at(i), true);
        }
    } catch (const std::exception& failure) {
        busy = isBusyFailure(failure);
        return std::nullopt;
    }
    return answer;
}

} // namespace qm
