/*
 * Runs one status call: opens the log, wraps the record, reads the settings and lets the subclass
 * ask its questions. Either step can end the call with a LogReadFailure in place of keys.
 */
#include "StatusQuery.h"

#include "base/Description.h"
#include "logstatus/LogDatabase.h"
#include "logstatus/StatusLog.h"
#include "logstatus/StatusRecord.h"
#include "logstatus/StatusSettings.h"

namespace qm {

StatusQuery::StatusQuery(QString dbFile, const Settings& settings, QueryForm form, LogCopies* copies)
    : m_dbFile(std::move(dbFile))
    , m_settings(settings)
    , m_form(form)
    , m_copies(copies)
{
}

StatusQuery::~StatusQuery() = default;

// The failures of the frame are reported upward, where they are logged once per change of state.
StatusAnswer StatusQuery::answer(const QVariantMap& recordMap) const
{
    const StatusLog log(operation());
    LogReadFailure failure = LogReadFailure::CantOpen;
    const auto db = LogDatabase::openWithTable(m_dbFile, m_copies, tableQuestion(), log, failure);
    if (!db)
        return failure;

    const StatusRecord record(recordMap);
    // Settings are read anew on each call, so a change takes effect with the next one; the
    // Settings object must outlive this query.
    const std::optional<QVariantMap> answer = ask(*db, record, StatusSettings::read(m_settings), log);
    if (!answer)
        return LogReadFailure::Busy;

    if (log.tracing())
        log.trace(describe(recordMap) + describe(*answer));
    return *answer;
}

} // namespace qm
