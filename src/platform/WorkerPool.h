#pragma once
// A bounded set of worker threads owned by the program, with a queue of its own in front of them. Never
// Qt's global pool: Qt's raster painter splits large fills into tasks there and waits for them on the GUI
// thread, so a blocking task of ours there stalls painting.
//
// Its threads are made as work needs them, up to the bound, and stay. Queueing a task wakes a thread only
// when one is idle: while all are busy the task waits, and the first to be done takes it without sleeping
// in between, so a stream of short tasks costs no wake-up apiece.
//
// The queue is bounded where its producers aren't: a task queued with a 'dropped' handler gives way to
// newer ones when too many such tasks wait; the oldest goes and its handler runs instead, on the thread
// that queued the newer one. Tasks without a handler (coalesced or operator-driven work) always run.
//
// Every task runs with its pool's stop token as the current one of its thread (currentStopToken()): the
// blocking operations of the platform layer (HTTP, scripts, keychain, SQLite) give up when it is
// requested. A quit requests it, for one pool or for every pool of the process at the program's end.

#include <QString>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace qm {

class WorkerPool {
public:
    // What a quit does to the tasks.
    enum class AtQuit {
        Drop, // waiting tasks are dropped and running ones cancelled at once: their results are of no use
        Finish, // tasks go on through the quit's grace (a QSO on its way to the logging program), then are
                // cancelled; tasks still waiting then run cancelled, so that each fails (and says so) quickly
    };

    // 'name' is for the log.
    WorkerPool(QString name, int maxThreads, int maxDroppable, AtQuit atQuit);
    // Waits for the tasks; after a quit they have been cancelled.
    ~WorkerPool();

    void start(std::function<void()> task, std::function<void()> dropped = {});
    // Returns when no task waits or runs.
    void waitForDone();
    // How often queueing a task woke an idle thread or made a new one.
    int wakeUps() const;

    // Ends this pool as the program's end does (quitAll): true when no task is left after 'bound'.
    bool quit(std::chrono::milliseconds grace, std::chrono::milliseconds bound);
    // Ends every pool of the process, those made later included: Drop pools at once, then Finish pools once
    // 'grace' has passed; true when no task of any pool is left once 'bound' has passed.
    static bool quitAll(std::chrono::milliseconds grace, std::chrono::milliseconds bound);

    // The stop token of the task running on this thread; outside the pools, one that is never requested.
    static std::stop_token currentStopToken();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    struct Core; // shared with the running tasks and with quitAll()

private:
    std::shared_ptr<Core> m_core;
    QThreadPool m_threads;
};

} // namespace qm
