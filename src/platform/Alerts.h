#pragma once

#include <QString>

namespace qm {

// A modal alert of critical style for conditions the operator must fix. The caller waits until the
// operator has dismissed it, whichever thread it runs on.
class Alerts {
public:
    virtual ~Alerts() = default;
    virtual void showCritical(const QString& message, const QString& informative) = 0;
};

} // namespace qm
