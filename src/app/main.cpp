#include "MessageBoxAlerts.h"
#include "Startup.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellmark"));
    QApplication::setApplicationVersion(QStringLiteral(QUELLMARK_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("quellmark.org"));

    qm::Settings& settings = qm::Settings::standard();
    qm::MessageBoxAlerts alerts;
    qm::Application application;
    qm::Platform platform;
    platform.settings = &settings;
    platform.alerts = &alerts;
    platform.application = &application;

    qm::prepareSharedObjects(settings, qm::logFilePath());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quellmark ") + QStringLiteral(QUELLMARK_VERSION));
    window.resize(1000, 600);
    window.show();
    return app.exec();
}
