/*
 * Words the reason a log could not be read, and writes a line only when the outcome of a call
 * differs from the last one noted.
 */
#include "LogReadReport.h"

#include "logstatus/LogDatabase.h"
#include "logstatus/StatusLog.h"

#include <QFileInfo>

namespace qm {

QString LogReadReport::describe(LogReadFailure failure, const QString& path)
{
    switch (failure) {
    case LogReadFailure::Missing:
        return QLatin1String("Can't open ") + path + QLatin1String(": there is no such file (deleted or moved?)");
    case LogReadFailure::DanglingLink:
        return QLatin1String("Can't open ") + path + QLatin1String(": it is a link to ")
            + QFileInfo(path).symLinkTarget() + QLatin1String(", which does not exist");
    case LogReadFailure::CantOpen:
        return QLatin1String("Can't open ") + path;
    case LogReadFailure::NoTable:
        return QStringLiteral("Can't find DB table");
    case LogReadFailure::Busy:
        // Whole seconds by integer division: 2000 ms gives "2 s".
        return QLatin1String("Can't read ") + path
            + QLatin1String(": busy, its program has held a write lock for over ")
            + QString::number(LogDatabase::busyTimeoutMs / 1000) + QLatin1String(" s");
    }
    return {};
}

void LogReadReport::note(const StatusAnswer& answer, const QString& path, const StatusLog& log)
{
    const std::optional<LogReadFailure> failure = answer.failure();
    // Written under the lock, so that the lines of calls ending together come in the order of the states.
    std::lock_guard lock(m_mutex);
    // The outcomes Missing, Missing, Busy, readable write three lines: the second Missing equals
    // the noted state. A first call that succeeds writes nothing, since the state starts absent.
    if (failure == m_failing)
        return;
    m_failing = failure;
    log.error(failure ? describe(*failure, path) : path + QLatin1String(" can be read again"));
}

} // namespace qm
