#include "CqColumns.h"
#include "CqTableAppearance.h"
#include "CqTableModel.h"
#include "DBusNotifier.h"
#include "LaunchSteps.h"
#include "MainWindow.h"
#include "MessageBoxAlerts.h"
#include "ShellActions.h"
#include "Startup.h"
#include "UserNotifications.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Platform.h"
#include "platform/ScriptRunner.h"
#include "platform/Settings.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellmark"));
    QApplication::setApplicationVersion(QStringLiteral(QUELLMARK_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("quellmark.org"));

    qm::Settings& settings = qm::Settings::standard();
    qm::MessageBoxAlerts alerts;
    qm::Application application;
    qm::DBusNotifier notifier;
    qm::ScriptRunner scriptRunner;
    qm::Platform platform;
    platform.settings = &settings;
    platform.alerts = &alerts;
    platform.application = &application;
    platform.notifier = &notifier;
    platform.scriptRunner = &scriptRunner;

    // The window and its table exist before launch completes; no WSJT-X interface feeds the table yet.
    qm::CqTableModel model(settings, [] { return static_cast<const qm::CqList*>(nullptr); });
    qm::MainWindow window(settings, model);
    window.setAppTitle(QStringLiteral("Quellmark ") + QStringLiteral(QUELLMARK_VERSION));
    qm::CqTableAppearance appearance(settings, model);
    qm::connectTableActions(window, model, appearance);
    QObject::connect(&window, &qm::MainWindow::windowWillClose, [&application] { application.terminate(); });

    qm::applyWillFinishLaunching(settings, qm::kCqColumnCount);
    qm::prepareSharedObjects(settings, qm::logFilePath());

    qm::UserNotifications notifications(settings, notifier);
    const auto raiseWindow = [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    };
    // The script may take its time (or fail where nothing answers it); the window mustn't wait for it.
    const auto runScript = [&scriptRunner](const QString& source) {
        qm::Dispatch::global([&scriptRunner, source] { scriptRunner.run(source); });
    };
    notifications.becomeActivationHandler(raiseWindow, runScript);
    notifier.removeAllDelivered();

    model.setFont(qm::launchTableFont(settings, model.font()));
    model.reloadData();
    window.restoreColumnLayout();
    window.showColumns(model.shownColumns());
    window.show();
    return app.exec();
}
