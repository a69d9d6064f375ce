#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace qm {

std::optional<SystemDesktopOpener::Command> SystemDesktopOpener::notificationSettingsCommand()
{
    static const Command known[] = {
        { QStringLiteral("gnome-control-center"), { QStringLiteral("notifications") } },
        { QStringLiteral("systemsettings"), { QStringLiteral("kcm_notifications") } },
    };
    for (const Command& command : known) {
        const QString path = QStandardPaths::findExecutable(command.program);
        if (!path.isEmpty())
            return Command { path, command.arguments };
    }
    return std::nullopt;
}

void SystemDesktopOpener::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

bool SystemDesktopOpener::openNotificationSettings()
{
    const auto command = notificationSettingsCommand();
    return command && QProcess::startDetached(command->program, command->arguments);
}

} // namespace qm
