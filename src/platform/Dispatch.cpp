#include "Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace qm {

namespace {

// Waiting status queries beyond this are older than the list can show: the oldest give way.
constexpr int kMaxWaitingWork = 256;
// Look-ups hold a thread while the service thinks; more at once would only queue at the service.
constexpr int kNetworkThreads = 4;
// About the CQ list's length: a look-up further back is for a record that has left it.
constexpr int kMaxWaitingLookups = 100;

// The two pools live as long as the process and are never destroyed: quit() has ended their work before
// main() returns, and their idle threads then end with the process, after everything static is gone
// (the libraries that keep state per thread, such as OpenSSL under libcurl, keep it to the end).
WorkerPool& workPool()
{
    static WorkerPool* pool = new WorkerPool(QStringLiteral("status queries and file events"),
        std::clamp(QThread::idealThreadCount(), 2, 8), kMaxWaitingWork, WorkerPool::AtQuit::Drop);
    return *pool;
}

WorkerPool& networkPool()
{
    static WorkerPool* pool = new WorkerPool(
        QStringLiteral("network look-ups"), kNetworkThreads, kMaxWaitingLookups, WorkerPool::AtQuit::Drop);
    return *pool;
}

// Stopped by quit(). Never destroyed, as the pools are: work that outlives the quit's bound still asks it.
std::stop_source& quitSource()
{
    static std::stop_source* source = new std::stop_source;
    return *source;
}

// One call of mainAndWait: the GUI thread runs it unless the caller has stopped waiting.
struct WaitedCall {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

} // namespace

bool Dispatch::onMainThread()
{
    const auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void Dispatch::main(std::function<void()> fn)
{
    if (quitting())
        return;
    auto* app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void Dispatch::mainAndWait(const std::function<void()>& fn)
{
    if (onMainThread()) {
        fn();
        return;
    }
    if (quitting())
        return;
    auto call = std::make_shared<WaitedCall>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call, &fn] {
            {
                std::lock_guard lock(call->mutex);
                if (call->abandoned)
                    return;
                call->started = true;
            }
            fn();
            std::lock_guard lock(call->mutex);
            call->done = true;
            call->changed.notify_all();
        },
        Qt::QueuedConnection);
    // The GUI thread that quits never runs the call: the wait ends at the quit. A call it has begun (an
    // alert whose loop the quit ends) is waited for.
    std::unique_lock lock(call->mutex);
    call->changed.wait(lock, quitSource().get_token(), [&] { return call->done; });
    if (!call->done && !call->started) {
        call->abandoned = true;
        return;
    }
    call->changed.wait(lock, [&] { return call->done; });
}

void Dispatch::global(std::function<void()> fn, std::function<void()> dropped)
{
    workPool().start(std::move(fn), std::move(dropped));
}

void Dispatch::network(std::function<void()> fn, std::function<void()> dropped)
{
    networkPool().start(std::move(fn), std::move(dropped));
}

void Dispatch::waitForDone()
{
    workPool().waitForDone();
    networkPool().waitForDone();
}

bool Dispatch::quit(std::chrono::milliseconds bound)
{
    quitSource().request_stop();
    // Half the time for queued QSOs and keychain writes to finish, the rest for what is cancelled to end.
    return WorkerPool::quitAll(bound / 2, bound);
}

bool Dispatch::quitting()
{
    return quitSource().stop_requested();
}

std::stop_token Dispatch::stopToken()
{
    return WorkerPool::currentStopToken();
}

SerialQueue::SerialQueue(WorkerPool::AtQuit atQuit)
    : m_pool(QStringLiteral("a serial queue"), 1, 0, atQuit)
{
}

SerialQueue::~SerialQueue() = default;

void SerialQueue::async(std::function<void()> fn)
{
    m_pool.start(std::move(fn));
}

void SerialQueue::waitForDone()
{
    m_pool.waitForDone();
}

} // namespace qm
