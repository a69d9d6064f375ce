#include "AetherStatusQuery.h"

#include "logstatus/CountQuestions.h"
#include "logstatus/LogDatabase.h"
#include "logstatus/StatusRecord.h"
#include "logstatus/StatusSettings.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QHash>
#include <QSet>

namespace qm {

namespace {

const QString entryTable = QStringLiteral("ZCALLBOOKENTRY");
const QString entryQsoJoin
    = QStringLiteral("ZCALLBOOKENTRY INNER JOIN ZQSO ON ZCALLBOOKENTRY.Z_PK = ZQSO.ZCALLBOOKINFO");
const QString entryQsoQslJoin = QStringLiteral(
    "ZCALLBOOKENTRY INNER JOIN ZQSO ON ZCALLBOOKENTRY.Z_PK = ZQSO.ZCALLBOOKINFO INNER JOIN ZQSLSTATUS ON ZQSO.Z_PK = "
    "ZQSLSTATUS.ZQSO");
const QString qsoTable = QStringLiteral("ZQSO");
const QString qsoQslJoin = QStringLiteral("ZQSO INNER JOIN ZQSLSTATUS ON ZQSLSTATUS.ZQSO = ZQSO.Z_PK");

// The combined passes: every call-book entry with its QSOs and their QSL states, for the six entry
// attributes; every QSO with its QSL states, for the call. Each row of a question's own table expression
// is found in its pass, and a pass row padded with NULLs for a missing QSO or QSL state satisfies no
// question that needs one: their band, mode and QSL conditions are false on NULL. The attribute
// conditions lead the filter, so only the matching entries and QSOs are joined.
const QString entryPass = QStringLiteral(
    "ZCALLBOOKENTRY LEFT JOIN ZQSO ON ZCALLBOOKENTRY.Z_PK = ZQSO.ZCALLBOOKINFO LEFT JOIN ZQSLSTATUS ON ZQSO.Z_PK = "
    "ZQSLSTATUS.ZQSO");
const QString qsoPass = QStringLiteral("ZQSO LEFT JOIN ZQSLSTATUS ON ZQSLSTATUS.ZQSO = ZQSO.Z_PK");

QString conditionFor(StatusAttribute attribute)
{
    switch (attribute) {
    case StatusAttribute::Entity:
        return QStringLiteral("ZDXCC = ?");
    case StatusAttribute::Call:
        return QStringLiteral("ZCALLSIGN = ?");
    case StatusAttribute::CQ:
        return QStringLiteral("ZCQZONE = ?");
    case StatusAttribute::ITU:
        return QStringLiteral("ZITUZONE = ?");
    case StatusAttribute::State:
        return QStringLiteral("ZSTATE = ?");
    case StatusAttribute::IOTA:
        return QStringLiteral("ZISLAND = ?");
    case StatusAttribute::Grid:
        return QStringLiteral("ZGRIDSQUARE LIKE ?");
    }
    return {};
}

QString confirmationClause(const StatusSettings& settings)
{
    QStringList methods;
    if (settings.checkPaper)
        methods << QStringLiteral("'Direct'") << QStringLiteral("'Bureau'");
    if (settings.checkLoTW)
        methods << QStringLiteral("'LoTW'");
    if (settings.checkEQSL)
        methods << QStringLiteral("'eQSL.cc'");
    return QLatin1String("(ZRECEIVED = 1 AND ZQSLMETHOD IN (") + methods.join(QLatin1Char(',')) + QLatin1String("))");
}

CountQuestions questionsFor(const StatusRecord& record, const StatusSettings& settings)
{
    CountQuestions questions;
    const CountTerm confirmation { confirmationClause(settings), {} };

    const std::optional<CountTerm> band = questions.bandTerm(QStringLiteral("ZBAND"), record.band());
    const std::optional<CountTerm> mode = questions.modeTerm(QStringLiteral("ZMODE"), settings.inListModeGroup(record));

    for (const AskedAttribute& asked : record.askedAttributes()) {
        const StatusAttribute attribute = asked.attribute;
        const int v = questions.addValue(asked.value);
        const bool call = attribute == StatusAttribute::Call;
        const int pass = call ? 1 : 0;
        const CountTerm c { conditionFor(attribute), { v } };
        // The first question alone counts call-book entries (whether or not a QSO refers to them), and
        // compares a call sign without regard to case.
        if (call)
            questions.add({ statusKey(attribute, false, StatusScope::Log), qsoTable, pass,
                { CountTerm { QStringLiteral("ZCALLSIGN = ? COLLATE NOCASE"), { v } } } });
        else
            questions.add({ statusKey(attribute, false, StatusScope::Log), entryTable, pass, { c } });
        questions.add({ statusKey(attribute, true, StatusScope::Log), call ? qsoQslJoin : entryQsoQslJoin, pass,
            { c, confirmation } });
        const auto ask = [&](StatusScope scope, const QList<CountTerm>& tests) {
            questions.add({ statusKey(attribute, false, scope), call ? qsoTable : entryQsoJoin, pass,
                QList<CountTerm> { c } + tests });
            questions.add({ statusKey(attribute, true, scope), call ? qsoQslJoin : entryQsoQslJoin, pass,
                QList<CountTerm> { c, confirmation } + tests });
        };
        if (band && mode)
            ask(StatusScope::OnBandAndMode, { *band, *mode });
        if (band)
            ask(StatusScope::OnBand, { *band });
        if (mode)
            ask(StatusScope::OnMode, { *mode });
    }
    return questions;
}

// The where texts name their columns without a table; combining them over all three tables keeps their
// meaning only when each such column stands in its own table and in no other.
bool hasUsualSchema(SQLite::Database& db)
{
    const QHash<QString, QStringList> columns = {
        { QStringLiteral("zqso"), { QStringLiteral("zcallsign"), QStringLiteral("zband"), QStringLiteral("zmode") } },
        { QStringLiteral("zcallbookentry"),
            { QStringLiteral("zdxcc"), QStringLiteral("zcqzone"), QStringLiteral("zituzone"), QStringLiteral("zstate"),
                QStringLiteral("zisland"), QStringLiteral("zgridsquare") } },
        { QStringLiteral("zqslstatus"), { QStringLiteral("zreceived"), QStringLiteral("zqslmethod") } },
    };
    try {
        QHash<QString, QSet<QString>> present;
        for (auto it = columns.constBegin(); it != columns.constEnd(); ++it) {
            SQLite::Statement info(db, "SELECT lower(name) FROM pragma_table_info(?)");
            info.bind(1, it.key().toStdString());
            while (info.executeStep())
                present[it.key()].insert(QString::fromStdString(info.getColumn(0).getString()));
        }
        for (auto home = columns.constBegin(); home != columns.constEnd(); ++home)
            for (const QString& column : home.value())
                for (auto table = columns.constBegin(); table != columns.constEnd(); ++table)
                    if (present.value(table.key()).contains(column) != (table.key() == home.key()))
                        return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

const char* AetherStatusQuery::operation() const
{
    return "AetherStatus";
}

const char* AetherStatusQuery::tableQuestion() const
{
    return "SELECT name FROM sqlite_master WHERE type='table' AND name = 'ZQSO' order by name desc limit 1";
}

std::optional<QVariantMap> AetherStatusQuery::ask(
    LogDatabase& db, const StatusRecord& record, const StatusSettings& settings, const StatusLog& log) const
{
    const QList<CountPass> passes = hasUsualSchema(db.connection())
        ? QList<CountPass> { { entryPass, QStringLiteral("ZCALLBOOKENTRY") }, { qsoPass, QStringLiteral("ZQSO") } }
        : QList<CountPass>();
    return questionsFor(record, settings).ask(db.connection(), form(), passes, log);
}

} // namespace qm
