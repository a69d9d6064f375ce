#include "Commander.h"

#include "CommandDispatch.h"

#include <QThread>

namespace qm {

Commander::Commander(qint64 port, std::shared_ptr<CommandDispatch> dispatch, StatusCallback status)
    : Commander(
        port, [dispatch = std::move(dispatch)](const CatCommand& command) { return dispatch->processCommand(command); },
        std::move(status))
{
}

Commander::Commander(qint64 port, CommandHandler handler, StatusCallback status)
    : m_port(port)
    , m_thread(new QThread)
    , m_server(new CommanderServer(port, std::move(handler), std::move(status)))
{
    m_thread->setObjectName(QStringLiteral("CAT server"));
    m_server->moveToThread(m_thread);
    // However the thread ends (here, or after the last connection of a released server closed), the
    // server goes with it, and the thread object afterwards on the GUI thread.
    QObject::connect(m_thread, &QThread::finished, m_server, &QObject::deleteLater);
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

Commander::~Commander()
{
    m_listenAddress.reset();
    // With no connection open the thread runs no command and answers at once; otherwise the server is
    // released without waiting for a command that may be running.
    if (m_server->openSocketCount() == 0) {
        bool idle = false;
        QMetaObject::invokeMethod(
            m_server, [server = m_server] { return server->release(); }, Qt::BlockingQueuedConnection, &idle);
        if (idle) {
            m_thread->wait();
            delete m_thread;
        }
        return;
    }
    QMetaObject::invokeMethod(
        m_server, [server = m_server] { server->release(); }, Qt::QueuedConnection);
}

void Commander::start()
{
    std::optional<QString> address;
    QMetaObject::invokeMethod(
        m_server, [server = m_server] { return server->start(); }, Qt::BlockingQueuedConnection, &address);
    m_listenAddress = address;
}

void Commander::stop()
{
    m_listenAddress.reset();
    QMetaObject::invokeMethod(
        m_server, [server = m_server] { server->stop(); }, Qt::QueuedConnection);
}

qsizetype Commander::openSocketCount() const
{
    return m_server->openSocketCount();
}

} // namespace qm
