#pragma once
// What the desktop opens for the program: web pages in the browser and its own notification settings.
// Tests stand in a recording opener.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace qm {

class DesktopOpener {
public:
    // Why a web page could not be opened, in words for the operator.
    using OpenFailed = std::function<void(const QString& why)>;

    virtual ~DesktopOpener() = default;
    // Opens 'url' in the browser. 'failed' runs on the GUI thread, at once or later, when the desktop has
    // no program that opens it; it never runs once a program has taken the page.
    virtual void openUrl(const QUrl& url, OpenFailed failed) = 0;
    // The desktop's notification settings, where it has them; false when it has none that can be started,
    // which the caller tells the operator.
    virtual bool openNotificationSettings() = 0;
};

// xdg-open for pages, or QDesktopServices where there is no xdg-open; the desktop's settings program for
// notifications.
class SystemDesktopOpener final : public DesktopOpener {
public:
    struct Command {
        QString program;
        QStringList arguments;
    };
    // The settings program found on $PATH and the arguments that open its notification page (GNOME,
    // then KDE Plasma); nothing when neither is installed.
    static std::optional<Command> notificationSettingsCommand();

    ~SystemDesktopOpener() override;

    // xdg-open is started, not asked of QDesktopServices, because it is found on desktops without a
    // browser too: it then ends with a failure that only its own exit status tells.
    void openUrl(const QUrl& url, OpenFailed failed) override;
    bool openNotificationSettings() override;

private:
    // Parent of the xdg-open runs still going.
    QObject m_openers;
};

} // namespace qm
