/*
 * Builds a Logger from the operator's settings, or from given fields without reading anything. The
 * settings constructor works in a fixed order: name first, then the log path, then the one DXCC
 * loader that fits the name. Both the search and the loaders use fields set before them, so the
 * steps can't be swapped.
 */
#include "Logger.h"

#include "logstatus/LogCopies.h"
#include "logstatus/LogReadReport.h"
#include "platform/Alerts.h"
#include "platform/Settings.h"
#include "base/SharedLog.h"

namespace qm {

LoggingProgram loggingProgramFromName(const QString& name)
{
    if (name == QLatin1String("MacLoggerDX"))
        return LoggingProgram::MacLoggerDX;
    if (name == QLatin1String("RUMlog"))
        return LoggingProgram::RUMlog;
    if (name == QLatin1String("RUMlogNG"))
        return LoggingProgram::RUMlogNG;
    if (name == QLatin1String("Aether"))
        return LoggingProgram::Aether;
    // An empty name ends here too, which is how an unset "Logger" setting leads to the alert in
    // the constructor.
    return LoggingProgram::None;
}

Logger::Logger(
    const Platform& platform, QString loggerName, std::optional<QString> dbFile, std::shared_ptr<LogCopies> copies)
    : m_platform(platform)
    , m_loggerName(std::move(loggerName))
    , m_dbFile(std::move(dbFile))
    , m_readReport(std::make_shared<LogReadReport>())
    , m_logCopies(copies ? std::move(copies) : std::make_shared<LogCopies>())
{
}

Logger::~Logger() = default;

Logger::Logger(const Platform& platform, std::shared_ptr<LogCopies> copies)
    : m_platform(platform)
    , m_readReport(std::make_shared<LogReadReport>())
    , m_logCopies(copies ? std::move(copies) : std::make_shared<LogCopies>())
{
    Settings& settings = *m_platform.settings;
    m_loggerName = settings.string(QStringLiteral("Logger")).value_or(QString(""));
    m_dbFile = settings.string(QStringLiteral("Log File"));
    // A stored path is used as it is, without checking that the file exists; findDbFile needs
    // m_loggerName, which is why the name is read above.
    if (!m_dbFile)
        findDbFile();

    // The program is matched in this order; RUMlogNG comes last so that it never runs RUMlog's loader.
    switch (program()) {
    case LoggingProgram::MacLoggerDX:
        MLDXinit();
        return;
    case LoggingProgram::RUMlog:
        RUMloginit();
        return;
    case LoggingProgram::Aether:
        Aetherinit();
        return;
    case LoggingProgram::RUMlogNG:
        RUMlogNGinit();
        return;
    case LoggingProgram::None:
        break;
    }
    // Reached only for None, as each loader case returns.
    m_platform.alerts->showCritical(
        QStringLiteral("No logger choosen"), QStringLiteral("Please choose one in Preferences"));
    QM_ERROR("No logger choosen");
}

} // namespace qm
