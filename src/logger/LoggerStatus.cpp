// Worked/confirmed status of a CQ record: chooses the query variant of the logging program. The
// variants live in the logstatus library; each call opens its own read-only connection, so these run on
// any thread, several at once.

#include "Logger.h"

#include "base/Description.h"
#include "logstatus/AetherStatusQuery.h"
#include "logstatus/LogReadReport.h"
#include "logstatus/MLDXStatusQuery.h"
#include "logstatus/RUMlogStatusQuery.h"
#include "logstatus/StatusKeys.h"
#include "logstatus/StatusLog.h"

namespace qm {

std::optional<QVariantMap> Logger::Status(const QVariantMap& record) const
{
    const StatusLog log("Status");
    log.progress(describe(record));
    if (!m_dbFile)
        return defaultStatusAnswer();
    switch (program()) {
    case LoggingProgram::MacLoggerDX:
        return MLDXStatus(record);
    case LoggingProgram::RUMlog:
    case LoggingProgram::RUMlogNG:
        return RUMlogStatus(record);
    case LoggingProgram::Aether:
        return AetherStatus(record);
    case LoggingProgram::None:
        break;
    }
    return defaultStatusAnswer();
}

std::optional<QVariantMap> Logger::reported(const StatusAnswer& answer, const char* function) const
{
    m_readReport->note(answer, *m_dbFile, StatusLog(function));
    return answer.keys();
}

template <typename Query>
std::optional<QVariantMap> Logger::programStatus(const QVariantMap& record, const char* function) const
{
    if (!m_dbFile)
        return QVariantMap();
    return reported(
        Query(*m_dbFile, *m_platform.settings, QueryForm::Combined, m_logCopies.get()).answer(record), function);
}

std::optional<QVariantMap> Logger::MLDXStatus(const QVariantMap& record) const
{
    return programStatus<MLDXStatusQuery>(record, "MLDXStatus");
}

std::optional<QVariantMap> Logger::RUMlogStatus(const QVariantMap& record) const
{
    return programStatus<RUMlogStatusQuery>(record, "RUMlogStatus");
}

std::optional<QVariantMap> Logger::AetherStatus(const QVariantMap& record) const
{
    return programStatus<AetherStatusQuery>(record, "AetherStatus");
}

} // namespace qm
