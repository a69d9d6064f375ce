#include "CountQuestions.h"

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

} // namespace

int CountQuestions::addValue(const QVariant& value)
{
    m_values.append(value);
    return static_cast<int>(m_values.size() - 1);
}

QVariantMap CountQuestions::askOneByOne(SQLite::Database& db) const
{
    QVariantMap answer;
    for (const CountQuestion& question : m_questions) {
        const QString sql = QLatin1String("SELECT COUNT(*) FROM ") + question.table + QLatin1String(" WHERE ")
            + question.where;
        try {
            SQLite::Statement statement(db, sql.toStdString());
            for (int i = 0; i < question.parameters.size(); ++i)
                bindValue(statement, i + 1, m_values.at(question.parameters.at(i)));
            if (statement.executeStep() && statement.getColumn(0).getInt64() > 0)
                answer.insert(question.key, true);
        } catch (const std::exception&) {
            // A failed question only leaves its own key out.
        }
    }
    return answer;
}

QString CountQuestions::numbered(const CountQuestion& question) const
{
    QString out;
    out.reserve(question.where.size() + 4 * question.parameters.size());
    qsizetype next = 0;
    for (const QChar c : question.where) {
        if (c == QLatin1Char('?') && next < question.parameters.size())
            out += QLatin1Char('?') + QString::number(question.parameters.at(next++) + 1);
        else
            out += c;
    }
    return out;
}

std::optional<QVariantMap> CountQuestions::askCombined(SQLite::Database& db, const QStringList& passTables) const
{
    QVariantMap answer;
    try {
        for (int pass = 0; pass < passTables.size(); ++pass) {
            QStringList columns, conditions, keys;
            QList<int> used;
            for (const CountQuestion& question : m_questions) {
                if (question.pass != pass)
                    continue;
                columns.append(QLatin1String("MAX(CASE WHEN (") + numbered(question)
                               + QLatin1String(") THEN 1 ELSE 0 END)"));
                keys.append(question.key);
                CountQuestion head = question;
                head.where = question.condition;
                const QString condition = QLatin1Char('(') + numbered(head) + QLatin1Char(')');
                if (!conditions.contains(condition))
                    conditions.append(condition);
                for (int p : question.parameters)
                    if (!used.contains(p))
                        used.append(p);
            }
            if (columns.isEmpty())
                continue;
            const QString sql = QLatin1String("SELECT ") + columns.join(QLatin1String(", ")) + QLatin1String(" FROM ")
                + passTables.at(pass) + QLatin1String(" WHERE ") + conditions.join(QLatin1String(" OR "));
            SQLite::Statement statement(db, sql.toStdString());
            for (int p : used)
                bindValue(statement, p + 1, m_values.at(p));
            if (!statement.executeStep())
                return std::nullopt;
            for (int i = 0; i < keys.size(); ++i)
                if (statement.getColumn(i).getInt64() > 0)
                    answer.insert(keys.at(i), true);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return answer;
}

} // namespace qm
