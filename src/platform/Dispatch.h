#pragma once
// Where work runs: the GUI thread's event loop, a bounded worker pool, and serial queues.

#include <QThreadPool>

#include <functional>
#include <memory>

namespace qm {

namespace Dispatch {

// Queues 'fn' on the GUI thread's event loop.
void main(std::function<void()> fn);
// Runs 'fn' on the GUI thread and returns when it has run; runs it at once when called there.
void mainAndWait(const std::function<void()>& fn);
bool onMainThread();
// Runs 'fn' on the bounded worker pool.
void global(std::function<void()> fn);

} // namespace Dispatch

// Tasks run one after another, in the order they were queued, on a thread of their own.
class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue(); // waits for the queued tasks
    void async(std::function<void()> fn);
    void waitForDone();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

private:
    QThreadPool m_pool;
};

} // namespace qm
