// The ten radio operations of Logger. Each runs one short script in the logging program; they keep no
// state, so calls from several threads may overlap (every script run is a process of its own).

#include "Logger.h"

#include "platform/ScriptRunner.h"
#include "wsjtx/shared/SharedLog.h"

#include <algorithm>

namespace qm {

namespace {

const QString kNoFrequency = QStringLiteral(".000");

struct ProgramScripts {
    const char* name;
    const char* getFrequency;
    const char* transmit;
    const char* receive;
};

const ProgramScripts* scriptsFor(LoggingProgram program)
{
    static const ProgramScripts macLoggerDX {
        "MacLoggerDX",
        "tell application \"MacLoggerDX\"\nget (frequency as real) * 1000\nend tell\n",
        "tell application \"MacLoggerDX\"\nsetPTT \"ON\"\nend tell\n",
        "tell application \"MacLoggerDX\"\nsetPTT \"OFF\"\nend tell\n",
    };
    static const ProgramScripts rumlog {
        "RUMlog",
        "tell application \"RUMlog\"\ngetFrequency\nend tell\n",
        "tell application \"RUMlog\"\nTxOn\nend tell\n",
        "tell application \"RUMlog\"\nTxOff\nend tell\n",
    };
    // RUMlogNG's frequency question has no line feed after its last line.
    static const ProgramScripts rumlogNG {
        "RUMlogNG",
        "tell application \"RUMlogNG\"\nget frequency\nend tell",
        "tell application \"RUMlogNG\"\nTxOn\nend tell\n",
        "tell application \"RUMlogNG\"\nTxOff\nend tell\n",
    };
    static const ProgramScripts aether {
        "Aether",
        "tell application \"Aether\"\nrig frequency * 1000\nend tell\n",
        "tell application \"Aether\"\nkey transmitter \"yes\"\nend tell\n",
        "tell application \"Aether\"\nkey transmitter \"no\"\nend tell\n",
    };
    switch (program) {
    case LoggingProgram::MacLoggerDX:
        return &macLoggerDX;
    case LoggingProgram::RUMlog:
        return &rumlog;
    case LoggingProgram::RUMlogNG:
        return &rumlogNG;
    case LoggingProgram::Aether:
        return &aether;
    case LoggingProgram::None:
        break;
    }
    return nullptr;
}

ScriptResult runScript(const Platform& platform, const QString& source)
{
    return platform.scriptRunner ? platform.scriptRunner->run(source) : ScriptResult {};
}

bool onlyDigitsAndPoints(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
        [](QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'); });
}

} // namespace

QString Logger::getRxFrequency() const
{
    const ProgramScripts* scripts = scriptsFor(program());
    if (!scripts)
        return kNoFrequency;
    const ScriptResult result = runScript(m_platform, QString::fromLatin1(scripts->getFrequency));
    if (!result.succeeded) {
        QM_ERROR(QStringLiteral("Cannot get frequency from ") + QLatin1String(scripts->name));
        return kNoFrequency;
    }
    if (!result.text)
        return kNoFrequency;
    QString answer = *result.text;
    // MacLoggerDX answers kilohertz as a real; the three decimals of the CAT reply are completed here.
    if (program() == LoggingProgram::MacLoggerDX)
        answer += answer.contains(QLatin1Char('.')) ? QStringLiteral("0") : QStringLiteral(".000");
    QM_VERBOSE(QStringLiteral("Returning frequency ") + answer);
    return answer;
}

void Logger::setRxFrequency(const QString& frequency) const
{
    QString prepared = frequency;
    QString begin;
    QString end;
    switch (program()) {
    case LoggingProgram::MacLoggerDX:
        prepared.replace(QChar(0x00a0), QLatin1Char('.')).remove(QLatin1Char(',')).remove(QLatin1Char(' '));
        begin = QStringLiteral("tell application \"MacLoggerDX\"\nsetVFOandMode \"");
        end = QStringLiteral(" \" & mode\nend tell\n");
        break;
    case LoggingProgram::RUMlogNG:
        prepared.remove(QChar(0x00a0)).replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char(' '));
        begin = QStringLiteral("tell application \"RUMlogNG\"\nset txFrequency to ");
        end = QStringLiteral("\nend tell\n");
        break;
    case LoggingProgram::RUMlog:
    case LoggingProgram::Aether:
    case LoggingProgram::None:
        return;
    }
    QM_DEBUG(QStringLiteral("Setting frequency ") + prepared);
    // Only a plain number goes into the script: anything else could change what the script does.
    if (!onlyDigitsAndPoints(prepared))
        return;
    if (!runScript(m_platform, begin + prepared + end).succeeded)
        QM_DEBUG(QStringLiteral("Cannot set frequency in ") + m_loggerName);
}

QString Logger::getTxFrequency() const
{
    return kNoFrequency;
}

void Logger::setTxFrequency(const QString&) const
{
}

QString Logger::getSplit() const
{
    return QStringLiteral("OFF");
}

void Logger::setSplit(const QString&) const
{
}

QString Logger::getMode() const
{
    return QStringLiteral("DATA-U");
}

void Logger::setMode(const QString& mode) const
{
    if (program() != LoggingProgram::MacLoggerDX)
        return;
    QString prepared = mode == QLatin1String("DATA-U") ? QStringLiteral("Data") : mode;
    prepared.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    const QString script = QStringLiteral("tell application \"MacLoggerDX\"\nsetVFOandMode frequency & \" ") + prepared
        + QStringLiteral("\"\nend tell\n");
    if (!runScript(m_platform, script).succeeded)
        QM_DEBUG("Cannot set mode in MacLoggerDX");
}

void Logger::setTX() const
{
    const ProgramScripts* scripts = scriptsFor(program());
    if (!scripts)
        return;
    if (!runScript(m_platform, QString::fromLatin1(scripts->transmit)).succeeded)
        QM_DEBUG(QStringLiteral("Cannot set TX in ") + QLatin1String(scripts->name));
}

void Logger::setRX() const
{
    const ProgramScripts* scripts = scriptsFor(program());
    if (!scripts)
        return;
    if (!runScript(m_platform, QString::fromLatin1(scripts->receive)).succeeded)
        QM_DEBUG(QStringLiteral("Cannot set RX in ") + QLatin1String(scripts->name));
}

} // namespace qm
