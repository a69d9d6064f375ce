/*
 * Records the request first, then queues the quit on the application object, if one exists.
 */
#include "Application.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace qm {

void Application::terminate()
{
    m_requested = true;
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace qm
