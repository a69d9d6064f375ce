/*
 * Sorts a failed read into file gone, failure already shown, or new failure; only the last raises
 * an alert and logs an error.
 */
#include "ReadFailureAlert.h"

#include "platform/Alerts.h"
#include "base/SharedLog.h"

#include <QFileInfo>

namespace qm {

void ReadFailureAlert::failed(const QString& path, const QString& error)
{
    if (!QFileInfo::exists(path)) {
        QM_DEBUG(path + QStringLiteral(" is gone: nothing to read"));
        return;
    }
    if (m_alerted) {
        QM_DEBUG(error);
        return;
    }
    m_alerted = true;
    // Without an alerts object the error is still logged.
    if (m_alerts)
        m_alerts->showCritical(error, QStringLiteral("Please check your preferences"));
    QM_ERROR(error);
}

} // namespace qm
