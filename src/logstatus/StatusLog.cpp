#include "StatusLog.h"

#include "base/SharedLog.h"

namespace qm {

namespace {

void write(LogLevel level, const char* function, const QString& message, const std::source_location& where)
{
    if (sharedLog().shouldLog(level))
        sharedLog().write(level, message, function, where.file_name(), static_cast<int>(where.line()));
}

QString describeValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return QLatin1Char('(') + value.toStringList().join(QLatin1String(", ")) + QLatin1Char(')');
    case QMetaType::QVariantMap:
        return StatusLog::describe(value.toMap());
    default:
        return value.toString();
    }
}

} // namespace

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

QString StatusLog::describe(const QVariantMap& map)
{
    QStringList parts;
    parts.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        parts.append(it.key() + QLatin1String(" = ") + describeValue(it.value()));
    return QLatin1Char('{') + parts.join(QLatin1String("; ")) + QLatin1Char('}');
}

} // namespace qm
