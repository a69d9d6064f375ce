#pragma once

#include "platform/Alerts.h"

namespace qm {

// Critical alerts as modal message boxes on the GUI thread; a worker that raises one waits for it.
class MessageBoxAlerts final : public Alerts {
public:
    void showCritical(const QString& message, const QString& informative) override;
};

} // namespace qm
