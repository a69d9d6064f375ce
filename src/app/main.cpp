#include "AppDelegate.h"
#include "DBusNotifier.h"
#include "MessageBoxAlerts.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Platform.h"
#include "platform/ScriptRunner.h"
#include "platform/SecretServiceKeychain.h"
#include "platform/Settings.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>

namespace {

// The program ends within 2 s of the close, whatever work is in flight: this long is left for that work to
// finish or to be cancelled (half of it for QSOs on their way to the logging program).
constexpr std::chrono::milliseconds kQuitBound { 1500 };

} // namespace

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
    // From here on a logout, a shutdown or Ctrl+C ends the program as its window's close does.
    qm::TerminationSignals termination;
    QObject::connect(&termination, &qm::TerminationSignals::received, &delegate, [&delegate] { delegate.terminate(); });
    if (!application.terminateRequested())
        delegate.launch();
    // A start-up step that could not go on (a logging program's DXCC database that can't be opened) has
    // asked to end the program; a quit queued then may have been taken by an alert's own event loop.
    const int status = application.terminateRequested() ? 0 : app.exec();

    // Work still in flight uses what this function owns: it is cancelled (child processes killed) and
    // waited for before anything goes. Should some of it not end in time, the process ends around it.
    if (!qm::Dispatch::quit(kQuitBound))
        std::_Exit(status);
    return status;
}
