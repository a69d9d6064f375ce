#include "platform/WorkerPool.h"

#include "base/SharedLog.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <vector>

namespace qm {

namespace {

using Clock = std::chrono::steady_clock;

thread_local std::stop_token currentToken;

} // namespace

struct WorkerPool::Core {
    struct Task {
        std::function<void()> run;
        std::function<void()> dropped;
    };
    // What queueing a task asks of the caller, outside the lock.
    enum class Needs { Nothing, Wake, NewThread };

    Core(QString name, int maxThreads, int maxDroppable, AtQuit atQuit)
        : name(std::move(name))
        , maxThreads(maxThreads)
        , maxDroppable(maxDroppable)
        , atQuit(atQuit)
    {
    }

    // Queues the task. A thread is woken only when one is idle and not yet woken for an earlier task; a
    // busy thread takes the next task itself once it is done. 'gone' receives what must be destroyed, or
    // called as dropped, outside the lock.
    Needs enqueue(Task task, std::vector<Task>& gone)
    {
        std::lock_guard lock(mutex);
        if (quitting && atQuit == AtQuit::Drop) {
            gone.push_back({ std::move(task.run), {} });
            return Needs::Nothing;
        }
        if (task.dropped)
            ++droppable;
        waiting.push_back(std::move(task));
        if (droppable > maxDroppable) {
            for (auto it = waiting.begin(); it != waiting.end(); ++it) {
                if (it->dropped) {
                    gone.push_back(std::move(*it));
                    waiting.erase(it);
                    --droppable;
                    break;
                }
            }
        }
        if (idle > woken) {
            ++woken;
            ++wakeUps;
            return Needs::Wake;
        }
        if (threads < maxThreads && waiting.size() > static_cast<std::size_t>(woken)) {
            ++threads;
            ++wakeUps;
            return Needs::NewThread;
        }
        return Needs::Nothing;
    }

    std::vector<Task> beginQuit()
    {
        std::vector<Task> gone;
        std::lock_guard lock(mutex);
        quitting = true;
        if (atQuit == AtQuit::Drop) {
            gone.assign(std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end()));
            waiting.clear();
            droppable = 0;
            stop.request_stop();
        }
        return gone;
    }

    void cancel()
    {
        {
            std::lock_guard lock(mutex);
            quitting = true;
        }
        stop.request_stop();
    }

    bool done() const { return busy == 0 && waiting.empty(); }

    bool waitUntil(Clock::time_point deadline)
    {
        std::unique_lock lock(mutex);
        return finished.wait_until(lock, deadline, [this] { return done(); });
    }

    void waitForDone()
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return done(); });
    }

    // Ends the threads once they are idle (the pool goes).
    void end()
    {
        {
            std::lock_guard lock(mutex);
            ending = true;
        }
        work.notify_all();
    }

    // One thread's life: it takes tasks while there are any, then waits, idle, until it is woken for more.
    static void serve(const std::shared_ptr<Core>& core)
    {
        currentToken = core->stop.get_token();
        std::unique_lock lock(core->mutex);
        for (;;) {
            if (!core->waiting.empty()) {
                Task task = std::move(core->waiting.front());
                core->waiting.pop_front();
                if (task.dropped)
                    --core->droppable;
                ++core->busy;
                lock.unlock();
                task.run();
                task = {};
                lock.lock();
                --core->busy;
                continue;
            }
            if (core->done())
                core->finished.notify_all();
            if (core->ending)
                break;
            ++core->idle;
            core->work.wait(lock, [&] { return core->woken > 0 || core->ending; });
            --core->idle;
            if (core->woken > 0)
                --core->woken;
        }
        --core->threads;
        currentToken = {};
    }

    const QString name;
    const int maxThreads;
    const int maxDroppable;
    const AtQuit atQuit;
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable work; // idle threads wait here for tasks
    std::condition_variable finished; // waitForDone() and the quit wait here
    std::deque<Task> waiting;
    int droppable = 0; // waiting tasks that have a 'dropped' handler
    int threads = 0; // threads serving the pool
    int idle = 0; // of those, waiting for work
    int woken = 0; // idle threads woken for a task that haven't yet looked for it
    int busy = 0; // tasks running
    int wakeUps = 0;
    bool quitting = false;
    bool ending = false;
};

namespace {

// Every pool of the process, for the program's end.
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<WorkerPool::Core>> pools;
    bool quitting = false;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

std::vector<std::shared_ptr<WorkerPool::Core>> livePools()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::shared_ptr<WorkerPool::Core>> live;
    for (const auto& pool : r.pools)
        if (auto core = pool.lock())
            live.push_back(std::move(core));
    return live;
}

// Drop pools at once, Finish pools after the grace; the dropped tasks are destroyed last, since one may
// hold (and on its destruction wait for) a Finish pool.
bool quitPools(const std::vector<std::shared_ptr<WorkerPool::Core>>& pools, std::chrono::milliseconds grace,
    std::chrono::milliseconds bound)
{
    const Clock::time_point start = Clock::now();
    std::vector<WorkerPool::Core::Task> dropped;
    for (const auto& pool : pools) {
        std::vector<WorkerPool::Core::Task> gone = pool->beginQuit();
        std::move(gone.begin(), gone.end(), std::back_inserter(dropped));
    }
    for (const auto& pool : pools) {
        if (pool->atQuit == WorkerPool::AtQuit::Finish) {
            pool->waitUntil(start + grace);
            pool->cancel();
        }
    }
    bool done = true;
    for (const auto& pool : pools) {
        if (!pool->waitUntil(start + bound)) {
            QM_ERROR(QStringLiteral("Work of %1 still runs at the end").arg(pool->name));
            done = false;
        }
    }
    dropped.clear();
    return done;
}

} // namespace

WorkerPool::WorkerPool(QString name, int maxThreads, int maxDroppable, AtQuit atQuit)
    : m_core(std::make_shared<Core>(std::move(name), std::max(1, maxThreads), std::max(0, maxDroppable), atQuit))
{
    m_threads.setMaxThreadCount(m_core->maxThreads);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.pools, [](const auto& pool) { return pool.expired(); });
    r.pools.push_back(m_core);
    // A pool made while the program ends is ended too.
    if (r.quitting) {
        m_core->beginQuit();
        m_core->cancel();
    }
}

WorkerPool::~WorkerPool()
{
    m_core->waitForDone();
    m_core->end();
    m_threads.waitForDone();
}

void WorkerPool::start(std::function<void()> task, std::function<void()> dropped)
{
    std::vector<Core::Task> gone;
    switch (m_core->enqueue({ std::move(task), std::move(dropped) }, gone)) {
    case Core::Needs::Wake:
        m_core->work.notify_one();
        break;
    case Core::Needs::NewThread:
        m_threads.start([core = m_core] { Core::serve(core); });
        break;
    case Core::Needs::Nothing:
        break;
    }
    if (!gone.empty() && gone.front().dropped)
        QM_VERBOSE(QStringLiteral("Too much work waits for %1: the oldest is dropped").arg(m_core->name));
    for (Core::Task& task : gone) {
        task.run = nullptr;
        if (task.dropped)
            task.dropped();
    }
}

void WorkerPool::waitForDone()
{
    m_core->waitForDone();
}

int WorkerPool::wakeUps() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->wakeUps;
}

bool WorkerPool::quit(std::chrono::milliseconds grace, std::chrono::milliseconds bound)
{
    return quitPools({ m_core }, grace, bound);
}

bool WorkerPool::quitAll(std::chrono::milliseconds grace, std::chrono::milliseconds bound)
{
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.quitting = true;
    }
    return quitPools(livePools(), grace, bound);
}

std::stop_token WorkerPool::currentStopToken()
{
    return currentToken;
}

} // namespace qm
