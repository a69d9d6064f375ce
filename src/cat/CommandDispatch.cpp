#include "CommandDispatch.h"

#include "FieldParser.h"
#include "logger/Logger.h"
#include "wsjtx/shared/SharedLog.h"

namespace qm {

namespace {

QString reply(const QString& replyTag, const QString& value)
{
    return replyTag + QString::number(value.size()) + QLatin1Char('>') + value;
}

// WSJT-X polls the transmit state as "CmdSendTx" after every CmdTX and CmdRX; the last two letters are
// taken in any case. Left unanswered, its rig control stalls for about two minutes with the transmitter
// still keyed.
bool isTransmitStateQuestion(const QString& name)
{
    if (name.size() != 9 || !name.startsWith(QLatin1String("CmdSend")))
        return false;
    const QChar t = name[7];
    const QChar x = name[8];
    return (t == QLatin1Char('t') || t == QLatin1Char('T')) && (x == QLatin1Char('x') || x == QLatin1Char('X'));
}

} // namespace

CommandDispatch::CommandDispatch(LoggerProvider currentLogger)
    : m_currentLogger(std::move(currentLogger))
{
}

QString CommandDispatch::processCommand(const CatCommand& command)
{
    const QString& name = command.name;
    if (name == QLatin1String("CmdSendFreq") || name == QLatin1String("CmdGetFreq"))
        return ask(name, QStringLiteral("<CmdFreq:"), &Logger::getRxFrequency);
    // WSJT-X asks "CmdGetTXFreq" when its split is set to "Rig"; it waits for an answer like any other.
    if (name == QLatin1String("CmdSendTXFreq") || name == QLatin1String("CmdGetTXFreq"))
        return ask(name, QStringLiteral("<CmdTXFreq:"), &Logger::getTxFrequency);
    if (name == QLatin1String("CmdSendSplit"))
        return ask(name, QStringLiteral("<CmdSplit:"), &Logger::getSplit);
    if (name == QLatin1String("CmdSendMode"))
        return ask(name, QStringLiteral("<CmdMode:"), &Logger::getMode);
    if (name == QLatin1String("CmdSetFreq"))
        setEach(command, QStringLiteral("xcvrfreq"), &Logger::setRxFrequency);
    else if (name == QLatin1String("CmdSetTXFreq"))
        setEach(command, QStringLiteral("xcvrfreq"), &Logger::setTxFrequency);
    else if (name == QLatin1String("CmdSetMode"))
        setEach(command, QStringLiteral("1"), &Logger::setMode);
    else if (name == QLatin1String("CmdSetSplit"))
        setEach(command, QStringLiteral("1"), &Logger::setSplit);
    else if (name == QLatin1String("CmdSetFreqMode"))
        setFrequencyAndMode(command);
    else if (name == QLatin1String("CmdTX") || name == QLatin1String("CmdRX")) {
        const bool on = name == QLatin1String("CmdTX");
        if (const auto logger = currentLogger(name)) {
            if (on)
                logger->setTX();
            else
                logger->setRX();
            m_transmitting = on;
        }
    } else if (isTransmitStateQuestion(name))
        return reply(QStringLiteral("<CmdTX:"), m_transmitting ? QStringLiteral("ON") : QStringLiteral("OFF"));
    return {};
}

std::shared_ptr<Logger> CommandDispatch::currentLogger(const QString& command) const
{
    std::shared_ptr<Logger> logger = m_currentLogger ? m_currentLogger() : nullptr;
    if (!logger)
        QM_ERROR(QStringLiteral("No Logger to carry out ") + command);
    return logger;
}

QString CommandDispatch::ask(const QString& command, const QString& replyTag, QString (Logger::*question)() const) const
{
    // Without a Logger the question still gets its answer, an empty value: WSJT-X waits for one.
    const auto logger = currentLogger(command);
    return reply(replyTag, logger ? ((*logger).*question)() : QString());
}

void CommandDispatch::setEach(
    const CatCommand& command, const QString& fieldName, void (Logger::*operation)(const QString&) const) const
{
    for (const CommanderField& field : parseParameters(command.parameters)) {
        if (field.name != fieldName)
            continue;
        // Read again for every call: a Logger replaced meanwhile serves the calls after the change.
        if (const auto logger = currentLogger(command.name))
            ((*logger).*operation)(field.value);
    }
}

void CommandDispatch::setFrequencyAndMode(const CatCommand& command) const
{
    for (const CommanderField& field : parseParameters(command.parameters)) {
        void (Logger::*operation)(const QString&) const = nullptr;
        if (field.name == QLatin1String("xcvrfreq"))
            operation = &Logger::setRxFrequency;
        else if (field.name == QLatin1String("xcvrmode"))
            operation = &Logger::setMode;
        else
            continue;
        if (const auto logger = currentLogger(command.name))
            ((*logger).*operation)(field.value);
    }
}

} // namespace qm
