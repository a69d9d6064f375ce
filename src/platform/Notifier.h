#pragma once
// User notifications of the desktop: a title, a body, a sound hint and one default action (the click).
// Posting never blocks and never fails loudly: a notification that can't be shown is lost, which the
// operator notices no worse than a missed banner.

#include <QString>

#include <functional>

namespace qm {

struct UserNotification {
    QString title;
    QString body;
    // Name of the sound to play with it; empty for a silent one.
    QString soundName;
};

class Notifier {
public:
    using ActivationHandler = std::function<void()>;

    virtual ~Notifier() = default;

    // Shows 'notification' now; a click on it runs the activation handler. Called on the GUI thread.
    virtual void post(const UserNotification& notification) = 0;
    // Removes every notification of this program that is still shown.
    virtual void removeAllDelivered() = 0;
    // Replaces the handler that a click on any of our notifications runs (on the GUI thread).
    virtual void setActivationHandler(ActivationHandler handler) = 0;
};

} // namespace qm
