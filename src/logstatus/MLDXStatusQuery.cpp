#include "MLDXStatusQuery.h"

#include "logstatus/CommaSeparator.h"
#include "logstatus/LogDatabase.h"
#include "logstatus/StatusLog.h"
#include "logstatus/StatusRecord.h"
#include "logstatus/StatusSettings.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace qm {

namespace {

const char* const selectRows
    = "select distinct upper(band_tx), upper(mode), upper(replace(replace(replace(replace(replace(replace(replace("
      "replace(replace(replace(replace(replace(qsl_received, ':', ''), '1', '') , '2', '') , '3', '') , '4', '') , "
      "'5', '') , '6', '') , '7', '') , '8', '') , '9', '') , '0', ''), ' ', '')) from ";

QString conditionFor(StatusAttribute attribute)
{
    switch (attribute) {
    case StatusAttribute::Entity:
        return QStringLiteral(" where dxcc_id = ?");
    case StatusAttribute::Call:
        return QStringLiteral(" where call = ? COLLATE NOCASE");
    case StatusAttribute::CQ:
        return QStringLiteral(" where cq_zone = ? COLLATE NOCASE");
    case StatusAttribute::ITU:
        return QStringLiteral(" where itu = ? COLLATE NOCASE");
    case StatusAttribute::State:
        return QStringLiteral(" where state = ? COLLATE NOCASE");
    case StatusAttribute::IOTA:
        return QStringLiteral(" where iota = ? COLLATE NOCASE");
    case StatusAttribute::Grid:
        return QStringLiteral(" where grid LIKE ?");
    }
    return {};
}

QString columnText(SQLite::Statement& rows, int index)
{
    const SQLite::Column column = rows.getColumn(index);
    return column.isNull() ? QString() : QString::fromStdString(column.getString());
}

struct RowMatcher {
    QString band; // the record's band, upper-cased
    QStringList group; // the data-mode group
    StatusSettings settings;

    void apply(StatusAttribute attribute, SQLite::Statement& rows, QVariantMap& answer) const
    {
        const QString rowBand = columnText(rows, 0);
        const QString rowMode = columnText(rows, 1);
        const SQLite::Column qslColumn = rows.getColumn(2);
        const QString qsl = qslColumn.isText() ? QString::fromStdString(qslColumn.getString()) : QString();
        const bool confirmed
            = MLDXStatusQuery::confirms(qsl, settings.checkLoTW, settings.checkEQSL, settings.checkPaper);
        const bool inGroup = group.contains(rowMode);

        const auto set = [&](StatusScope scope) {
            answer.insert(statusKey(attribute, false, scope), true);
            if (confirmed)
                answer.insert(statusKey(attribute, true, scope), true);
        };
        set(StatusScope::Log);
        if (rowBand == band) {
            set(StatusScope::OnBand);
            if (inGroup)
                set(StatusScope::OnBandAndMode);
        }
        if (inGroup)
            set(StatusScope::OnMode);
    }
};

void bindValue(SQLite::Statement& statement, const QVariant& value)
{
    if (value.typeId() == QMetaType::LongLong)
        statement.bind(1, static_cast<int64_t>(value.toLongLong()));
    else
        statement.bind(1, value.toString().toStdString());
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

QVariantMap MLDXStatusQuery::answer(const QVariantMap& recordMap) const
{
    const StatusLog log("MLDXStatus");
    QVariantMap answer;
    const auto db = LogDatabase::open(m_dbFile);
    if (!db) {
        log.error(QLatin1String("Can't open ") + m_dbFile);
        return answer;
    }
    log.trace(m_dbFile + QLatin1String("Opened"));
    const auto table = db->firstText(
        "SELECT name FROM sqlite_master WHERE type='table' AND name like 'qso_table%' order by name desc limit 1");
    if (!table) {
        log.error(QStringLiteral("Can't find DB table"));
        return answer;
    }

    const StatusRecord record(recordMap);
    const StatusSettings settings = StatusSettings::read(m_settings);
    const RowMatcher matcher { record.band().value_or(QString()).toUpper(), settings.matchedModeGroup(record),
        settings };
    // The table name comes from the file, so it is quoted rather than trusted as SQL.
    const std::string head = selectRows + quotedIdentifier(*table).toStdString();

    for (StatusAttribute attribute : statusAttributeOrder) {
        if (!record.asks(attribute))
            continue;
        const auto value = record.parameter(attribute);
        if (!value)
            continue;
        try {
            SQLite::Statement rows(db->connection(), head + conditionFor(attribute).toStdString());
            bindValue(rows, *value);
            while (rows.executeStep())
                matcher.apply(attribute, rows, answer);
        } catch (const std::exception& failure) {
            // A failing query or step ends this attribute's rows; what earlier rows found stands.
            if (isBusyFailure(failure))
                break;
        }
    }

    if (log.tracing())
        log.trace(StatusLog::describe(recordMap) + StatusLog::describe(answer));
    return answer;
}

} // namespace qm
