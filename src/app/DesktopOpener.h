#pragma once
// What the desktop opens for the program: web pages in the browser and its own notification settings.
// Tests stand in a recording opener.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace qm {

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // The outcome is not reported: the browser or the desktop tells the operator itself.
    virtual void openUrl(const QUrl& url) = 0;
    // The desktop's notification settings, where it has them; false when it has none that can be started,
    // which the caller tells the operator.
    virtual bool openNotificationSettings() = 0;
};

// QDesktopServices for pages; the desktop's settings program for notifications.
class SystemDesktopOpener final : public DesktopOpener {
public:
    struct Command {
        QString program;
        QStringList arguments;
    };
    // The settings program found on $PATH and the arguments that open its notification page (GNOME,
    // then KDE Plasma); nothing when neither is installed.
    static std::optional<Command> notificationSettingsCommand();

    void openUrl(const QUrl& url) override;
    bool openNotificationSettings() override;
};

} // namespace qm
