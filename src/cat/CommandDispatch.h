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
//   CmdSendTx            "<CmdTX:" n ">" "ON" or "OFF"      none: the last CmdTX/CmdRX carried out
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

#include <atomic>
#include <functional>
#include <memory>

namespace qm {

class Logger;

// The application's current Logger, read under the shell's lock. The shared pointer keeps a Logger that
// a settings change replaces alive until the call on it has returned.
using LoggerProvider = std::function<std::shared_ptr<Logger>()>;

class CommandDispatch {
public:
    explicit CommandDispatch(LoggerProvider currentLogger);

    // Runs on the CAT server's thread and blocks it while the Logger works (an AppleScript run).
    QString processCommand(const CatCommand& command);

    // Whether the last CmdTX/CmdRX carried out switched the transmitter on; off before any.
    bool transmitting() const { return m_transmitting.load(); }

private:
    std::shared_ptr<Logger> currentLogger(const QString& command) const;
    QString ask(const QString& command, const QString& replyTag, QString (Logger::*question)() const) const;
    void setEach(
        const CatCommand& command, const QString& fieldName, void (Logger::*operation)(const QString&) const) const;
    void setFrequencyAndMode(const CatCommand& command) const;

    const LoggerProvider m_currentLogger;
    std::atomic<bool> m_transmitting { false };
};

} // namespace qm
