#include "CommandDispatch.h"

#include "FieldParser.h"
#include "logger/Logger.h"
#include "base/SharedLog.h"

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

CommandResult CommandDispatch::handle(const CatCommand& command)
{
    CommandResult result;
    const QString& name = command.name;
    if (name == QLatin1String("CmdSendFreq") || name == QLatin1String("CmdGetFreq"))
        result.reply = ask(name, QStringLiteral("<CmdFreq:"), &Logger::getRxFrequency);
    // WSJT-X asks "CmdGetTXFreq" when its split is set to "Rig"; it waits for an answer like any other.
    else if (name == QLatin1String("CmdSendTXFreq") || name == QLatin1String("CmdGetTXFreq"))
        result.reply = ask(name, QStringLiteral("<CmdTXFreq:"), &Logger::getTxFrequency);
    else if (name == QLatin1String("CmdSendSplit"))
        result.reply = ask(name, QStringLiteral("<CmdSplit:"), &Logger::getSplit);
    else if (name == QLatin1String("CmdSendMode"))
        result.reply = ask(name, QStringLiteral("<CmdMode:"), &Logger::getMode);
    else if (name == QLatin1String("CmdSetFreq"))
        setEach(command, QStringLiteral("xcvrfreq"), &Logger::setRxFrequency);
    else if (name == QLatin1String("CmdSetTXFreq"))
        setEach(command, QStringLiteral("xcvrfreq"), &Logger::setTxFrequency);
    else if (name == QLatin1String("CmdSetMode"))
        setEach(command, QStringLiteral("1"), &Logger::setMode);
    else if (name == QLatin1String("CmdSetSplit"))
        setEach(command, QStringLiteral("1"), &Logger::setSplit);
    else if (name == QLatin1String("CmdSetFreqMode"))
        setFrequencyAndMode(command);
    else if (const TransmitSwitch to = transmitSwitch(name); to != TransmitSwitch::None)
        switchTransmitter(name, to == TransmitSwitch::On);
    else if (isTransmitStateQuestion(name))
        result.reply = reply(QStringLiteral("<CmdTX:"), transmitting() ? QStringLiteral("ON") : QStringLiteral("OFF"));

    std::lock_guard lock(m_mutex);
    result.transmitFault = m_transmitFault;
    return result;
}

bool CommandDispatch::transmitting() const
{
    std::lock_guard lock(m_mutex);
    return m_transmitting;
}

void CommandDispatch::switchTransmitter(const QString& command, bool on)
{
    const auto logger = currentLogger(command);
    if (!logger)
        return;
    const bool done = on ? logger->setTX() : logger->setRX();
    std::lock_guard lock(m_mutex);
    // "CmdSendTx" reports what the logging program reached: a failed switch leaves the state as it was,
    // and the warning stays until a switch succeeds.
    if (done) {
        m_transmitting = on;
        m_transmitFault.reset();
    } else {
        m_transmitFault = (on ? QStringLiteral("Cannot set TX in ") : QStringLiteral("Cannot set RX in "))
            + logger->loggerName() + QStringLiteral(": the radio may be transmitting");
    }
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
