#include "AppDelegate.h"
#include "DBusNotifier.h"
#include "MessageBoxAlerts.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/ScriptRunner.h"
#include "platform/SecretServiceKeychain.h"
#include "platform/Settings.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellmark"));
    QApplication::setApplicationVersion(QStringLiteral(QUELLMARK_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("quellmark.org"));

    qm::MessageBoxAlerts alerts;
    qm::Application application;
    qm::ScriptRunner scriptRunner;
    qm::SecretServiceKeychain keychain;
    qm::DBusNotifier notifier;
    qm::Platform platform;
    platform.settings = &qm::Settings::standard();
    platform.alerts = &alerts;
    platform.application = &application;
    platform.scriptRunner = &scriptRunner;
    platform.keychain = &keychain;
    platform.notifier = &notifier;

    qm::AppDelegate delegate(platform);
    if (!application.terminateRequested())
        delegate.launch();
    // A start-up step that could not go on (a logging program's DXCC database that can't be opened) has
    // asked to end the program; a quit queued then may have been taken by an alert's own event loop.
    if (application.terminateRequested())
        return 0;
    return app.exec();
}
