#pragma once
// Carries out the Commander commands that WSJT-X sends through the radio operations of the application's
// current Logger, and makes the replies.
//
//   questions            reply                              Logger operation
//   CmdSendFreq          "<CmdFreq:" n ">" value            getRxFrequency
//   CmdGetFreq           as CmdSendFreq
//   CmdSendTXFreq        "<CmdTXFreq:" n ">" value          getTxFrequency
//   CmdGetTXFreq         as CmdSendTXFreq
//   CmdSendSplit         "<CmdSplit:" n ">" value           getSplit
//   CmdSendMode          "<CmdMode:" n ">" value            getMode
//   CmdSendTx            "<CmdTX:" n ">" "ON" or "OFF"      none: the last CmdTX/CmdRX that the
//                                                           logging program carried out
//   set commands (empty reply), one call per wanted field of the parameter text, in text order
//   CmdSetFreq           xcvrfreq -> setRxFrequency         CmdSetTXFreq    xcvrfreq -> setTxFrequency
//   CmdSetMode           1 -> setMode                       CmdSetSplit     1 -> setSplit
//   CmdSetFreqMode       xcvrfreq -> setRxFrequency, xcvrmode -> setMode
//   CmdTX / CmdRX        setTX / setRX
//
// n is the value's length in UTF-16 code units. Names are compared exactly, except the last two letters
// of "CmdSendTx", which WSJT-X spells in its own way. Any other command gets the empty reply.

#include "CatCommand.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qm {

class Logger;

// The application's current Logger, read under the shell's lock. The shared pointer keeps a Logger that
// a settings change replaces alive until the call on it has returned.
using LoggerProvider = std::function<std::shared_ptr<Logger>()>;

class CommandDispatch {
public:
    explicit CommandDispatch(LoggerProvider currentLogger);

    // Carries out one command: the reply, and the transmit warning as it stands afterwards. Blocks the
    // calling thread while the Logger works (an AppleScript run); safe to call from several threads.
    CommandResult handle(const CatCommand& command);
    // The reply alone.
    QString processCommand(const CatCommand& command) { return handle(command).reply; }

    // Whether the last CmdTX/CmdRX that the logging program carried out switched the transmitter on; off
    // before any.
    bool transmitting() const;

private:
    std::shared_ptr<Logger> currentLogger(const QString& command) const;
    QString ask(const QString& command, const QString& replyTag, QString (Logger::*question)() const) const;
    void setEach(
        const CatCommand& command, const QString& fieldName, void (Logger::*operation)(const QString&) const) const;
    void setFrequencyAndMode(const CatCommand& command) const;
    void switchTransmitter(const QString& command, bool on);

    const LoggerProvider m_currentLogger;
    mutable std::mutex m_mutex;
    bool m_transmitting = false;
    std::optional<QString> m_transmitFault;
};

} // namespace qm
