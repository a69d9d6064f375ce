// Logger::logQSO: one QSO into the logging program through its template.

#include "Logger.h"

#include "QsoTemplate.h"

#include "platform/ScriptRunner.h"
#include "base/SharedLog.h"

#include <QStringList>

#include <algorithm>

namespace qm {

namespace {

// A record in the manner of the desktop's dictionary description: keys sorted, one per line, values
// quoted (with escapes) unless they are plain words, so a value can't break the log line apart.
QString describe(const QVariantMap& record)
{
    static const auto isPlain = [](const QString& text) {
        return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return (c.unicode() < 128 && c.isLetterOrNumber()) || QStringLiteral("_$+/:.-").contains(c);
        });
    };
    QString out = QStringLiteral("{\n");
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        const QString value = it.value().toString();
        out += QStringLiteral("    ") + it.key() + QStringLiteral(" = ")
            + (isPlain(value) ? value : QsoTemplate::quoted(value)) + QStringLiteral(";\n");
    }
    return out + QLatin1Char('}');
}

} // namespace

std::optional<QString> Logger::logQSO(const QVariantMap& qso) const
{
    QHash<QString, QString> values;
    for (const QString& name : QsoTemplate::fieldNames())
        values.insert(name, qso.value(name).toString());

    switch (program()) {
    case LoggingProgram::RUMlog:
        // RUMlog takes the frequency in whole hertz.
        values.insert(QStringLiteral("freq"), QsoTemplate::wholeHertz(values.value(QStringLiteral("freq"))));
        break;
    case LoggingProgram::MacLoggerDX:
    case LoggingProgram::RUMlogNG:
    case LoggingProgram::Aether:
        break;
    case LoggingProgram::None:
        return std::nullopt;
    }

    const auto templateText = QsoTemplate::load(m_loggerName);
    if (!templateText) {
        QM_ERROR(
            QStringLiteral("Cannot log QSO to ") + m_loggerName + QStringLiteral(" (no template): ") + describe(qso));
        return QStringLiteral("there is no QSO template for ") + m_loggerName;
    }
    const QString script = QsoTemplate::fill(*templateText, values);
    QM_DEBUG(script);
    const ScriptResult result = m_platform.scriptRunner
        ? m_platform.scriptRunner->run(script)
        : ScriptResult { false, std::nullopt, QStringLiteral("no script can be run") };
    if (result.succeeded)
        return std::nullopt;
    QM_ERROR(QStringLiteral("Cannot log QSO to ") + m_loggerName + QStringLiteral(": ") + describe(qso)
        + QStringLiteral(" (") + result.error + QStringLiteral(")"));
    return m_loggerName + QStringLiteral("'s script failed: ") + result.error;
}

} // namespace qm
