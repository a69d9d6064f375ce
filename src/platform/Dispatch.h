#pragma once
// Where work runs: the GUI thread's event loop, the program's two worker pools, and serial queues.
//
// The pools are the program's own (see WorkerPool): one for status queries and file events, one, smaller,
// for network look-ups (call book, update check), so that a service that answers slowly never holds up a
// status query. At the end the program quits them: waiting work is dropped, running work cancelled and
// waited for, bounded; results that arrive after that are dropped.

#include "platform/WorkerPool.h"

#include <chrono>
#include <functional>
#include <stop_token>

namespace qm {

namespace Dispatch {

// Queues 'fn' on the GUI thread's event loop; dropped once the program quits.
void main(std::function<void()> fn);
// Runs 'fn' on the GUI thread and returns when it has run; runs it at once when called there. Once the
// program quits, returns without running it (also a call already waiting).
void mainAndWait(const std::function<void()>& fn);
bool onMainThread();

// Runs 'fn' on the pool of status queries and file events. With 'dropped', 'fn' may give way to newer work
// when too much waits; 'dropped' then runs instead (see WorkerPool).
void global(std::function<void()> fn, std::function<void()> dropped = {});
// Runs 'fn' on the pool of network look-ups, as global() does.
void network(std::function<void()> fn, std::function<void()> dropped = {});
// Returns when neither pool has work waiting or running (tests).
void waitForDone();

// The end of the program: stops the GUI thread's queue, ends every pool (WorkerPool::quitAll) and waits at
// most 'bound' for them; false when work was still running then.
bool quit(std::chrono::milliseconds bound);
bool quitting();

// The stop token of the work running on this thread (WorkerPool::currentStopToken()).
std::stop_token stopToken();
inline bool cancelled()
{
    return stopToken().stop_requested();
}

} // namespace Dispatch

// Tasks run one after another, in the order they were queued, on a thread of their own. By default they
// are finished when the program ends, within its bound.
class SerialQueue {
public:
    explicit SerialQueue(WorkerPool::AtQuit atQuit = WorkerPool::AtQuit::Finish);
    ~SerialQueue(); // waits for the queued tasks
    void async(std::function<void()> fn);
    void waitForDone();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

private:
    WorkerPool m_pool;
};

} // namespace qm
