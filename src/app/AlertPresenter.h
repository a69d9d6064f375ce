#pragma once
// Informational alerts that ask the operator to choose one of their buttons. Tests stand in a recording
// presenter that answers as they say.

#include <QString>
#include <QStringList>

namespace qm {

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert modally on the GUI thread; the index of the chosen button in 'buttons'. With no
    // buttons the alert has the desktop's single default button, and the answer is 0. -1 when the alert
    // closed without a choice.
    virtual int runInformational(const QString& message, const QString& informative, const QStringList& buttons) = 0;
};

class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    int runInformational(const QString& message, const QString& informative, const QStringList& buttons) override;
};

} // namespace qm
