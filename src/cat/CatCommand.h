#pragma once
// One Commander command as the read loop hands it to the dispatch: the value of a "command" field and the
// value of the "parameters" field right after it (possibly empty).

#include <QString>

#include <functional>
#include <optional>

namespace qm {

struct CatCommand {
    QString name;
    QString parameters;
    bool operator==(const CatCommand&) const = default;
};

enum class TransmitSwitch { None, On, Off };

// "CmdTX" switches the transmitter on and "CmdRX" off (names compared exactly); every other command
// leaves it alone.
TransmitSwitch transmitSwitch(const QString& commandName);

// What carrying out one command gives the connection that sent it.
struct CommandResult {
    // Written to the connection as it is; possibly empty.
    QString reply;
    // While the last transmit switch failed in the logging program, the warning that the CAT status text
    // carries (the transmitter may be in the other state); nothing once a switch has succeeded again.
    std::optional<QString> transmitFault;
};

// Carries out one command. Runs on a worker thread of the CAT server and may block it for as long as the
// logging program takes; calls for different connections may run at the same time.
using CommandHandler = std::function<CommandResult(const CatCommand&)>;

} // namespace qm
