// The platform's dispatch as the WSJT-X link's fuzz targets stand it in: the worker pools' tasks, and those
// of serial queues, run on the one thread that runs the input, from its event loop (or a wait for them), in
// the order they were handed over. So an input's worker road (status, call book, QSO hand-over) runs without waiting for
// threads to wake, and runs the same every time: a crash that an input brings is brought again by it.
// This file takes the place of the platform's own dispatch when the target links: it defines every name
// that the platform's defines.

#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <deque>
#include <functional>

namespace qm {

namespace {

// The tasks handed over and not yet run, in their order. The event queue holds one event for all of them:
// an event of its own for each task (and a wake-up of the event loop with it) cost more than most tasks.
std::deque<std::function<void()>> pending;
bool posted = false;

void runPending()
{
    while (!pending.empty()) {
        const std::function<void()> fn = std::move(pending.front());
        pending.pop_front();
        fn();
    }
    posted = false;
}

void queue(std::function<void()> fn)
{
    pending.push_back(std::move(fn));
    if (posted)
        return;
    posted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), runPending, Qt::QueuedConnection);
}

} // namespace

bool Dispatch::onMainThread()
{
    return true;
}

void Dispatch::main(std::function<void()> fn)
{
    queue(std::move(fn));
}

void Dispatch::mainAndWait(const std::function<void()>& fn)
{
    fn();
}

void Dispatch::global(std::function<void()> fn, std::function<void()>)
{
    queue(std::move(fn));
}

void Dispatch::network(std::function<void()> fn, std::function<void()>)
{
    queue(std::move(fn));
}

void Dispatch::waitForDone()
{
    runPending();
    QCoreApplication::sendPostedEvents();
}

bool Dispatch::quit(std::chrono::milliseconds)
{
    return true;
}

bool Dispatch::quitting()
{
    return false;
}

std::stop_token Dispatch::stopToken()
{
    return {};
}

SerialQueue::SerialQueue(WorkerPool::AtQuit atQuit)
    : m_pool(QStringLiteral("a serial queue"), 1, 0, atQuit)
{
}

SerialQueue::~SerialQueue() = default;

void SerialQueue::async(std::function<void()> fn)
{
    queue(std::move(fn));
}

void SerialQueue::waitForDone()
{
    runPending();
    QCoreApplication::sendPostedEvents();
}

} // namespace qm
