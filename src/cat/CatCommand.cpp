/*
 * Classifies a command name by exact, case-sensitive comparison, so "cmdtx" gives None.
 */
#include "CatCommand.h"

namespace qm {

TransmitSwitch transmitSwitch(const QString& commandName)
{
    if (commandName == QLatin1String("CmdTX"))
        return TransmitSwitch::On;
    if (commandName == QLatin1String("CmdRX"))
        return TransmitSwitch::Off;
    return TransmitSwitch::None;
}

} // namespace qm
