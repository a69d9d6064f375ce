/*
 * Turns a CQ record into count questions on the table `logbook` and has CountQuestions answer them
 * in one pass. Each asked attribute becomes a condition on one column, combined with band, mode or
 * both where the record yields them, and each combination is asked once as worked and once with
 * the confirmation clause added.
 */
#include "RUMlogStatusQuery.h"

#include "logstatus/CountQuestions.h"
#include "logstatus/LogDatabase.h"
#include "logstatus/StatusRecord.h"
#include "logstatus/StatusSettings.h"

namespace qm {

namespace {

QString conditionFor(StatusAttribute attribute)
{
    switch (attribute) {
    case StatusAttribute::Entity:
        return QStringLiteral("dxccadif = ?");
    case StatusAttribute::Call:
        // NOCASE folds ASCII letters only, which makes "dl1abc" equal "DL1ABC".
        return QStringLiteral("callsign = ? COLLATE NOCASE");
    case StatusAttribute::CQ:
        return QStringLiteral("cq = ? COLLATE NOCASE");
    case StatusAttribute::ITU:
        return QStringLiteral("itu = ? COLLATE NOCASE");
    case StatusAttribute::State:
        return QStringLiteral("state = ? COLLATE NOCASE");
    case StatusAttribute::IOTA:
        return QStringLiteral("iota = ? COLLATE NOCASE");
    case StatusAttribute::Grid:
        // The value arrives with a trailing '%' from StatusRecord::parameter, so this is a prefix
        // match; LIKE ignores ASCII case by itself and needs no collation.
        return QStringLiteral("locator LIKE ?");
    }
    return {};
}

QString confirmationClause(const StatusSettings& settings)
{
    // A switch that is off leaves "IN ()", which SQLite accepts and which is false for every row.
    // With all three off, no QSO counts as confirmed.
    const auto list = [](bool on) { return on ? QStringLiteral("'R','X', 'G'") : QString(); };
    return QLatin1String("(qsl IN (") + list(settings.checkPaper) + QLatin1String(") COLLATE NOCASE or eqsl IN (")
        + list(settings.checkEQSL) + QLatin1String(") COLLATE NOCASE or lotwqsl IN (") + list(settings.checkLoTW)
        + QLatin1String(") COLLATE NOCASE)");
}

CountQuestions questionsFor(const StatusRecord& record, const StatusSettings& settings)
{
    CountQuestions questions;
    const CountTerm confirmation { confirmationClause(settings), {} };

    const std::optional<CountTerm> band = questions.bandTerm(QStringLiteral("band"), record.band());
    const std::optional<CountTerm> mode = questions.modeTerm(QStringLiteral("mode"), settings.inListModeGroup(record));

    for (const AskedAttribute& asked : record.askedAttributes()) {
        const StatusAttribute attribute = asked.attribute;
        // Added once per attribute; the term is then shared by all questions about it.
        const CountTerm c { conditionFor(attribute), { questions.addValue(asked.value) } };
        const auto ask = [&](StatusScope scope, QList<CountTerm> terms) {
            questions.add({ statusKey(attribute, false, scope), QStringLiteral("logbook"), 0, terms });
            // Must follow the plain question: << appends to this lambda's own copy of 'terms', so
            // in reverse order the worked question would demand a confirmation too.
            questions.add({ statusKey(attribute, true, scope), QStringLiteral("logbook"), 0, terms << confirmation });
        };
        ask(StatusScope::Log, { c });
        // With band and mode an attribute gets eight questions, with only one of them four, with
        // neither just the two on the whole log.
        if (band && mode)
            ask(StatusScope::OnBandAndMode, { c, *band, *mode });
        if (band)
            ask(StatusScope::OnBand, { c, *band });
        if (mode)
            ask(StatusScope::OnMode, { c, *mode });
    }
    return questions;
}

} // namespace

const char* RUMlogStatusQuery::operation() const
{
    return "RUMlogStatus";
}

const char* RUMlogStatusQuery::tableQuestion() const
{
    return "SELECT name FROM sqlite_master WHERE type='table' AND name = 'logbook' order by name desc limit 1";
}

std::optional<QVariantMap> RUMlogStatusQuery::ask(
    LogDatabase& db, const StatusRecord& record, const StatusSettings& settings, const StatusLog& log) const
{
    // An absent result passes through unchanged, and StatusQuery::answer reports it as Busy.
    return questionsFor(record, settings)
        .ask(db.connection(), form(), { CountPass { QStringLiteral("logbook"), QStringLiteral("logbook") } }, log);
}

} // namespace qm
