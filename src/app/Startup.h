#pragma once
// The launch steps that prepare the shared objects: defaults, obsolete keys, the log file.

#include <QString>

namespace qm {

class Settings;

// Where the log file lives on this system.
QString logFilePath();

// Registers the default settings, removes the obsolete "Notifications" key and sets the shared log up
// with the threshold chosen by "Log level".
void prepareSharedObjects(Settings& settings, const QString& logPath);

} // namespace qm
