#pragma once
// Tells the shared log why a logging program's log could not be read, once per change of that reason,
// and once when it can be read again. A log that stays deleted or locked is met by every status call, so
// a line per call would bury the log, while silence leaves the operator wondering why every station
// shows as new.

#include "logstatus/StatusAnswer.h"

#include <QString>

#include <mutex>
#include <optional>

namespace qm {

class StatusLog;

class LogReadReport {
public:
    // The outcome of one status call on the log at 'path', written under the operation that met it.
    void note(const StatusAnswer& answer, const QString& path, const StatusLog& log);

    // The line that tells why the log at 'path' could not be read.
    static QString describe(LogReadFailure failure, const QString& path);

private:
    std::mutex m_mutex;
    std::optional<LogReadFailure> m_failing; // absent while the log reads
};

} // namespace qm
