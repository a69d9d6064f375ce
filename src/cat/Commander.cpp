#include "Commander.h"

#include "CommandDispatch.h"
#include "base/SharedLog.h"

#include <QThread>

#include <chrono>
#include <future>

namespace qm {

namespace {

// How long the destructor holds its caller for the transmitter to be switched off: an ordinary script run.
// The switch goes on after that on the server's workers; at the program's end they have the quit's grace
// on top, and the program still ends within its bound when a script hangs.
constexpr std::chrono::milliseconds kUnkeyPatience { 250 };

// Fulfils its promise when the last holder lets go of it.
class Completion {
public:
    std::future<void> future() { return m_promise.get_future(); }
    ~Completion() { m_promise.set_value(); }

private:
    std::promise<void> m_promise;
};

constexpr QLatin1String kStopping("the CAT server stops");

} // namespace

Commander::Commander(qint64 port, std::shared_ptr<CommandDispatch> dispatch, StatusCallback status)
    : Commander(
        port, [dispatch = std::move(dispatch)](const CatCommand& command) { return dispatch->handle(command); },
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
    auto completion = std::make_shared<Completion>();
    std::future<void> unkeyed = completion->future();
    // The server's thread never waits for a command, so it answers at once.
    bool idle = false;
    QMetaObject::invokeMethod(
        m_server,
        [server = m_server, done = std::move(completion)]() mutable {
            server->unkeyAll(kStopping, std::move(done));
            return server->release();
        },
        Qt::BlockingQueuedConnection, &idle);
    if (unkeyed.wait_for(kUnkeyPatience) != std::future_status::ready)
        QM_ERROR(QStringLiteral("The CAT server stops before every connection has switched the transmitter off: "
                                "the radio may still be transmitting"));
    if (idle) {
        m_thread->wait();
        delete m_thread;
    }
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
        m_server,
        [server = m_server] {
            server->stop();
            server->unkeyAll(kStopping, nullptr);
        },
        Qt::QueuedConnection);
}

qsizetype Commander::openSocketCount() const
{
    return m_server->openSocketCount();
}

} // namespace qm
