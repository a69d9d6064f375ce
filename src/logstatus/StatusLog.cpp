/*
 * Passes each line to the shared log with the operation's name and the caller's source position,
 * at Verbose, Debug or Error level.
 */
#include "StatusLog.h"

#include "base/SharedLog.h"

namespace qm {

namespace {

void write(LogLevel level, const char* function, const QString& message, const std::source_location& where)
{
    if (sharedLog().shouldLog(level))
        sharedLog().write(level, message, function, where.file_name(), static_cast<int>(where.line()));
}

} // namespace

// Lets a caller avoid building a costly message that trace() would drop.
bool StatusLog::tracing() const
{
    return sharedLog().shouldLog(LogLevel::Verbose);
}

void StatusLog::trace(const QString& message, std::source_location where) const
{
    write(LogLevel::Verbose, m_function, message, where);
}

void StatusLog::progress(const QString& message, std::source_location where) const
{
    write(LogLevel::Debug, m_function, message, where);
}

void StatusLog::error(const QString& message, std::source_location where) const
{
    write(LogLevel::Error, m_function, message, where);
}

} // namespace qm
