#include "MLDXStatusQuery.h"

#include "logstatus/CommaSeparator.h"
#include "logstatus/LogDatabase.h"
#include "logstatus/PassRanges.h"
#include "logstatus/StatusLog.h"
#include "logstatus/StatusRecord.h"
#include "logstatus/StatusSettings.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace qm {

namespace {

// The distinct band, mode and cleaned received-QSL text of the QSOs, as one attribute's query selects them.
const char* const selectedColumns
    = "upper(band_tx), upper(mode), upper(replace(replace(replace(replace(replace(replace(replace("
      "replace(replace(replace(replace(replace(qsl_received, ':', ''), '1', '') , '2', '') , '3', '') , '4', '') , "
      "'5', '') , '6', '') , '7', '') , '8', '') , '9', '') , '0', ''), ' ', ''))";

// The attribute's condition on the QSO table, its value bound to placeholder 'n'.
QString conditionFor(StatusAttribute attribute, int n)
{
    const QString value = QLatin1Char('?') + QString::number(n);
    switch (attribute) {
    case StatusAttribute::Entity:
        return QLatin1String("dxcc_id = ") + value;
    case StatusAttribute::Call:
        return QLatin1String("call = ") + value + QLatin1String(" COLLATE NOCASE");
    case StatusAttribute::CQ:
        return QLatin1String("cq_zone = ") + value + QLatin1String(" COLLATE NOCASE");
    case StatusAttribute::ITU:
        return QLatin1String("itu = ") + value + QLatin1String(" COLLATE NOCASE");
    case StatusAttribute::State:
        return QLatin1String("state = ") + value + QLatin1String(" COLLATE NOCASE");
    case StatusAttribute::IOTA:
        return QLatin1String("iota = ") + value + QLatin1String(" COLLATE NOCASE");
    case StatusAttribute::Grid:
        return QLatin1String("grid LIKE ") + value;
    }
    return {};
}

QString columnText(SQLite::Statement& rows, int index)
{
    const SQLite::Column column = rows.getColumn(index);
    return column.isNull() ? QString() : QString::fromStdString(column.getString());
}

// One distinct row of band, mode and QSL text, read from 'first' on.
struct QsoKind {
    QString band;
    QString mode;
    QString qsl;

    static QsoKind read(SQLite::Statement& rows, int first)
    {
        const SQLite::Column qslColumn = rows.getColumn(first + 2);
        return { columnText(rows, first), columnText(rows, first + 1),
            qslColumn.isText() ? QString::fromStdString(qslColumn.getString()) : QString() };
    }
};

struct RowMatcher {
    QString band; // the record's band, upper-cased
    QStringList group; // the data-mode group
    StatusSettings settings;

    bool confirmed(const QsoKind& row) const
    {
        return MLDXStatusQuery::confirms(row.qsl, settings.checkLoTW, settings.checkEQSL, settings.checkPaper);
    }

    void apply(StatusAttribute attribute, const QsoKind& row, bool confirmed, QVariantMap& answer) const
    {
        const bool inGroup = group.contains(row.mode);
        const auto set = [&](StatusScope scope) {
            answer.insert(statusKey(attribute, false, scope), true);
            if (confirmed)
                answer.insert(statusKey(attribute, true, scope), true);
        };
        set(StatusScope::Log);
        if (row.band == band) {
            set(StatusScope::OnBand);
            if (inGroup)
                set(StatusScope::OnBandAndMode);
        }
        if (inGroup)
            set(StatusScope::OnMode);
    }
};

// Whether the answer holds all eight keys of the attribute: no further row can add to them.
bool complete(StatusAttribute attribute, const QVariantMap& answer)
{
    for (StatusScope scope : { StatusScope::Log, StatusScope::OnBand, StatusScope::OnMode, StatusScope::OnBandAndMode })
        for (bool confirmed : { false, true })
            if (!answer.contains(statusKey(attribute, confirmed, scope)))
                return false;
    return true;
}

// All attributes in one pass over the table: each distinct row also carries a number with a bit for
// each attribute whose condition the QSO meets, so each attribute gets exactly the rows its own query
// would select. The table is read in ranges of row numbers, and each range's filter leaves out the
// attributes already complete. Absent when a statement fails, with 'busy' set when that was a writer's
// lock.
std::optional<QVariantMap> askInOnePass(SQLite::Database& db, const QString& table, const QList<AskedAttribute>& asked,
    const RowMatcher& matcher, bool& busy)
{
    busy = false;
    QStringList conditions, filters;
    for (int i = 0; i < asked.size(); ++i) {
        conditions.append(conditionFor(asked.at(i).attribute, i + 1));
        filters.append(QLatin1Char('(') + conditions.last() + QLatin1Char(')'));
    }
    // The table name comes from the file, so it is quoted rather than trusted as SQL.
    const QString head = QLatin1String("select distinct ") + bitSum(conditions) + QLatin1String(", ")
        + QLatin1String(selectedColumns) + QLatin1String(" from ") + quotedIdentifier(table) + QLatin1String(" where ");
    QVariantMap answer;
    try {
        // One snapshot of the log for all ranges, as one statement would see. Nothing is written.
        SQLite::Transaction snapshot(db);
        RangedStatement statement(
            db, head, filters, PassRanges::of(db, table), int(asked.size()) + 1, [&](SQLite::Statement& bound) {
                for (int i = 0; i < asked.size(); ++i)
                    bindValue(bound, i + 1, asked.at(i).value);
            });
        for (qsizetype range = 0; range < statement.ranges().count(); ++range) {
            QList<int> open;
            for (int i = 0; i < asked.size(); ++i)
                if (!complete(asked.at(i).attribute, answer))
                    open.append(i);
            if (open.isEmpty())
                break;
            SQLite::Statement& rows = statement.forRange(range, open);
            while (answer.size() < 8 * asked.size() && rows.executeStep()) {
                const int mask = rows.getColumn(0).getInt();
                const QsoKind row = QsoKind::read(rows, 1);
                const bool confirmed = matcher.confirmed(row);
                for (int i : open)
                    if (mask & (1 << i))
                        matcher.apply(asked.at(i).attribute, row, confirmed, answer);
            }
        }
    } catch (const std::exception& failure) {
        busy = isBusyFailure(failure);
        return std::nullopt;
    }
    return answer;
}

// One query per attribute: a failing one (a column the table lacks) costs only that attribute's keys.
// Absent when a writer's lock kept a query out.
std::optional<QVariantMap> askEachAttribute(
    SQLite::Database& db, const std::string& table, const QList<AskedAttribute>& asked, const RowMatcher& matcher)
{
    QVariantMap answer;
    for (const AskedAttribute& a : asked) {
        try {
            SQLite::Statement rows(db,
                std::string("select distinct ") + selectedColumns + " from " + table + " where "
                    + conditionFor(a.attribute, 1).toStdString());
            bindValue(rows, 1, a.value);
            while (rows.executeStep()) {
                const QsoKind row = QsoKind::read(rows, 0);
                matcher.apply(a.attribute, row, matcher.confirmed(row), answer);
            }
        } catch (const std::exception& failure) {
            // A failing query or step ends this attribute's rows; what earlier rows found stands.
            if (isBusyFailure(failure))
                return std::nullopt;
        }
    }
    return answer;
}

} // namespace

bool MLDXStatusQuery::confirms(const QString& qslText, bool checkLoTW, bool checkEQSL, bool checkPaper)
{
    bool confirmed = false;
    const QStringList parts = splitAtCommaSeparators(QString(qslText).remove(QLatin1Char(' ')));
    for (const QString& part : parts) {
        if (part.contains(QLatin1String("LOTW"))) {
            confirmed = confirmed || checkLoTW;
        } else if (part.contains(QLatin1String("EQSL.CC"))) {
            confirmed = confirmed || checkEQSL;
        } else if (!part.startsWith(QLatin1Char('N')) && !part.startsWith(QLatin1Char('n'))) {
            confirmed = confirmed || checkPaper;
        }
    }
    return confirmed;
}

const char* MLDXStatusQuery::operation() const
{
    return "MLDXStatus";
}

const char* MLDXStatusQuery::tableQuestion() const
{
    return "SELECT name FROM sqlite_master WHERE type='table' AND name like 'qso_table%' order by name desc limit 1";
}

std::optional<QVariantMap> MLDXStatusQuery::ask(
    LogDatabase& db, const StatusRecord& record, const StatusSettings& settings, const StatusLog& log) const
{
    const QList<AskedAttribute> asked = record.askedAttributes();
    if (asked.isEmpty())
        return QVariantMap();
    const RowMatcher matcher { record.band().value_or(QString()).toUpper(), settings.matchedModeGroup(record),
        settings };
    std::optional<QVariantMap> found;
    bool busy = false;
    if (form() == QueryForm::Combined)
        found = askInOnePass(db.connection(), db.table(), asked, matcher, busy);
    if (!found && !busy) {
        if (form() == QueryForm::Combined)
            log.trace(QStringLiteral("Asking each attribute alone"));
        // The table name comes from the file, so it is quoted rather than trusted as SQL.
        found = askEachAttribute(db.connection(), quotedIdentifier(db.table()).toStdString(), asked, matcher);
    }
    return found;
}

} // namespace qm
