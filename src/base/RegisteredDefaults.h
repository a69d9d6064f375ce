#pragma once

#include <QVariantMap>

namespace qm {

// The program's 26 default settings, registered with the settings store at launch (never written to
// its file). Built once, on first use, from any thread.
const QVariantMap& registeredDefaults();

// Where WSJT-X keeps ALL.TXT and wsjtx_log.adi on this system, with a leading "~".
QString defaultWsjtxDirectory();

} // namespace qm
