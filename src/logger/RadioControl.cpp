// The ten radio operations of Logger. Each runs one short script in the logging program; they keep no
// state, so calls from several threads may overlap (every script run is a process of its own).

#include "Logger.h"

#include "DecimalText.h"
#include "QsoTemplate.h"

#include "platform/ScriptRunner.h"
#include "base/SharedLog.h"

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
    // A script prints a real of 10,000 or more in exponent form ("1.4074E+4"), and a program without an
    // answer prints "missing value": the first is read as the number it is, the second is no answer.
    const std::optional<DecimalText> number = DecimalText::fromScriptNumber(*result.text);
    if (!number) {
        QM_ERROR(QStringLiteral("Cannot get frequency from ") + QLatin1String(scripts->name)
            + QStringLiteral(": it answered ") + QsoTemplate::quoted(*result.text));
        return kNoFrequency;
    }
    QString answer = number->toString();
    // MacLoggerDX answers kilohertz as a real; the three decimals of the CAT reply are completed here.
    if (program() == LoggingProgram::MacLoggerDX)
        answer += answer.contains(QLatin1Char('.')) ? QStringLiteral("0") : QStringLiteral(".000");
    QM_VERBOSE(QStringLiteral("Returning frequency ") + answer);
    return answer;
}

void Logger::setRxFrequency(const QString& frequency) const
{
    std::optional<QString> prepared;
    QString begin;
    QString end;
    switch (program()) {
    case LoggingProgram::MacLoggerDX: {
        QString text = frequency;
        text.replace(QChar(0x00a0), QLatin1Char('.')).remove(QLatin1Char(',')).remove(QLatin1Char(' '));
        if (DecimalText::fromPlain(text))
            prepared = text;
        begin = QStringLiteral("tell application \"MacLoggerDX\"\nsetVFOandMode \"");
        end = QStringLiteral(" \" & mode\nend tell\n");
        break;
    }
    case LoggingProgram::RUMlogNG:
        // WSJT-X writes kilohertz with grouping commas (" 7,074.000"); RUMlogNG takes megahertz.
        if (const auto kilohertz = DecimalText::fromCatFrequency(frequency))
            prepared = kilohertz->shifted(-3).toShortString();
        begin = QStringLiteral("tell application \"RUMlogNG\"\nset txFrequency to ");
        end = QStringLiteral("\nend tell\n");
        break;
    case LoggingProgram::RUMlog:
    case LoggingProgram::Aether:
    case LoggingProgram::None:
        return;
    }
    // Only a plain number goes into the script: anything else could change what the script does.
    if (!prepared) {
        QM_ERROR(QStringLiteral("Cannot set frequency in ") + m_loggerName + QStringLiteral(": no frequency in ")
            + QsoTemplate::quoted(frequency));
        return;
    }
    QM_DEBUG(QStringLiteral("Setting frequency ") + *prepared);
    if (!runScript(m_platform, begin + *prepared + end).succeeded)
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

bool Logger::setTX() const
{
    return switchTransmitter(true);
}

bool Logger::setRX() const
{
    return switchTransmitter(false);
}

bool Logger::switchTransmitter(bool on) const
{
    const ProgramScripts* scripts = scriptsFor(program());
    if (!scripts)
        return true;
    if (runScript(m_platform, QString::fromLatin1(on ? scripts->transmit : scripts->receive)).succeeded)
        return true;
    // The transmitter may now be in either state, so the operator must see this.
    QM_ERROR((on ? QStringLiteral("Cannot set TX in ") : QStringLiteral("Cannot set RX in "))
        + QLatin1String(scripts->name));
    return false;
}

} // namespace qm
