#include "RUMlogStatusQuery.h"

#include "logstatus/CountQuestions.h"
#include "logstatus/LogDatabase.h"
#include "logstatus/StatusLog.h"
#include "logstatus/StatusRecord.h"
#include "logstatus/StatusSettings.h"

#include <QFileInfo>

namespace qm {

namespace {

QString conditionFor(StatusAttribute attribute)
{
    switch (attribute) {
    case StatusAttribute::Entity: return QStringLiteral("dxccadif = ?");
    case StatusAttribute::Call: return QStringLiteral("callsign = ? COLLATE NOCASE");
    case StatusAttribute::CQ: return QStringLiteral("cq = ? COLLATE NOCASE");
    case StatusAttribute::ITU: return QStringLiteral("itu = ? COLLATE NOCASE");
    case StatusAttribute::State: return QStringLiteral("state = ? COLLATE NOCASE");
    case StatusAttribute::IOTA: return QStringLiteral("iota = ? COLLATE NOCASE");
    case StatusAttribute::Grid: return QStringLiteral("locator LIKE ?");
    }
    return {};
}

QString confirmationClause(const StatusSettings& settings)
{
    const auto list = [](bool on) { return on ? QStringLiteral("'R','X', 'G'") : QString(); };
    return QLatin1String("(qsl IN (") + list(settings.checkPaper) + QLatin1String(") COLLATE NOCASE or eqsl IN (")
        + list(settings.checkEQSL) + QLatin1String(") COLLATE NOCASE or lotwqsl IN (") + list(settings.checkLoTW)
        + QLatin1String(") COLLATE NOCASE)");
}

CountQuestions questionsFor(const StatusRecord& record, const StatusSettings& settings)
{
    CountQuestions questions;
    const QString confirmation = QLatin1String(" AND ") + confirmationClause(settings);

    std::optional<int> band;
    if (const auto text = record.band())
        band = questions.addValue(*text);

    // The group's texts are bound, one placeholder each; the COLLATE after the list stays where it was,
    // applying to the result of the IN test, so the list is compared with the column's own collation.
    QList<int> modes;
    QString modeTest;
    if (const auto group = settings.inListModeGroup(record)) {
        QStringList marks;
        for (const QString& mode : *group) {
            modes.append(questions.addValue(mode));
            marks.append(QStringLiteral("?"));
        }
        modeTest = QLatin1String(" AND mode IN (") + marks.join(QLatin1Char(',')) + QLatin1String(") COLLATE NOCASE");
    }
    const QString bandTest = QStringLiteral(" AND band = ? COLLATE NOCASE");

    for (StatusAttribute attribute : statusAttributeOrder) {
        if (!record.asks(attribute))
            continue;
        const auto value = record.parameter(attribute);
        if (!value)
            continue;
        const int v = questions.addValue(*value);
        const QString c = conditionFor(attribute);
        const auto ask = [&](bool confirmed, StatusScope scope, const QString& where, QList<int> parameters) {
            questions.add({statusKey(attribute, confirmed, scope), QStringLiteral("logbook"), 0, c,
                           confirmed ? where + confirmation : where, std::move(parameters)});
        };
        ask(false, StatusScope::Log, c, {v});
        ask(true, StatusScope::Log, c, {v});
        if (band && !modeTest.isEmpty()) {
            ask(false, StatusScope::OnBandAndMode, c + bandTest + modeTest, QList<int>{v, *band} + modes);
            ask(true, StatusScope::OnBandAndMode, c + bandTest + modeTest, QList<int>{v, *band} + modes);
        }
        if (band) {
            ask(false, StatusScope::OnBand, c + bandTest, {v, *band});
            ask(true, StatusScope::OnBand, c + bandTest, {v, *band});
        }
        if (!modeTest.isEmpty()) {
            ask(false, StatusScope::OnMode, c + modeTest, QList<int>{v} + modes);
            ask(true, StatusScope::OnMode, c + modeTest, QList<int>{v} + modes);
        }
    }
    return questions;
}

} // namespace

QVariantMap RUMlogStatusQuery::answer(const QVariantMap& recordMap) const
{
    const StatusLog log("RUMlogStatus");
    if (!QFileInfo::exists(m_dbFile))
        return {};
    const auto db = LogDatabase::open(m_dbFile);
    if (!db) {
        log.error(QLatin1String("Can't open ") + m_dbFile);
        return {};
    }
    log.trace(m_dbFile + QLatin1String("Opened"));
    if (!db->firstText("SELECT name FROM sqlite_master WHERE type='table' AND name = 'logbook' order by name desc limit 1")) {
        log.error(QStringLiteral("Can't find DB table"));
        return {};
    }

    const StatusRecord record(recordMap);
    const CountQuestions questions = questionsFor(record, StatusSettings::read(m_settings));
    std::optional<QVariantMap> answer;
    if (m_form == QueryForm::Combined)
        answer = questions.askCombined(db->connection(), {QStringLiteral("logbook")});
    if (!answer)
        answer = questions.askOneByOne(db->connection());

    if (log.tracing())
        log.trace(StatusLog::describe(recordMap) + StatusLog::describe(*answer));
    return *answer;
}

} // namespace qm
