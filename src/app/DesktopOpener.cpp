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

SystemDesktopOpener::~SystemDesktopOpener()
{
    // An xdg-open still running waits for a browser it started in the foreground: it is stopped without
    // telling anyone, and the browser goes on.
    for (QProcess* opener : m_openers.findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        opener->disconnect();
        opener->kill();
        opener->waitForFinished(1000);
    }
}

void SystemDesktopOpener::openUrl(const QUrl& url, OpenFailed failed)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        if (!QDesktopServices::openUrl(url) && failed)
            failed(QStringLiteral("No program that opens web pages could be started."));
        return;
    }
    auto* opener = new QProcess(&m_openers);
    // What it says on the way (each browser it looked for) is noise; its exit status says what came of it.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        if (failed)
            failed(QStringLiteral("xdg-open could not be started: %1.").arg(opener->errorString()));
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code == 0 || !failed)
            return;
        // xdg-open's documented status for "a required tool could not be found": no browser it knows of.
        constexpr int noToolFound = 3;
        failed(code == noToolFound ? QStringLiteral("This desktop has no web browser that xdg-open could start.")
                                   : QStringLiteral("xdg-open could not open it (exit status %1).").arg(code));
    });
    opener->start(xdgOpen, { QString::fromUtf8(url.toEncoded()) });
}

bool SystemDesktopOpener::openNotificationSettings()
{
    const auto command = notificationSettingsCommand();
    return command && QProcess::startDetached(command->program, command->arguments);
}

} // namespace qm
