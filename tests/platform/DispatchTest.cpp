#include "platform/Dispatch.h"

#include "TestSupport.h"
#include "platform/ScriptRunner.h"
#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qm {
namespace {

using namespace std::chrono_literals;

// Holds the tasks that wait on it until it is opened, or until their work is cancelled.
class Gate {
public:
    // True when opened, false when the work was cancelled first.
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        return m_opened.wait(lock, Dispatch::stopToken(), [this] { return m_open; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_opened;
    bool m_open = false;
};

// What ran, in order, from any thread.
class Journal {
public:
    void add(const std::string& entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
    }
    std::vector<std::string> entries()
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// Waits (generously) for a condition that other threads make true.
template <typename Condition> bool eventually(Condition condition)
{
    for (int i = 0; i < 1200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(25ms);
    }
    return condition();
}

TEST(Dispatch, MainAndWaitRunsOnTheGuiThread)
{
    std::atomic<bool> onMain { false };
    QThread* gui = QCoreApplication::instance()->thread();
    std::atomic<bool> done { false };
    Dispatch::global([&] {
        Dispatch::mainAndWait([&] { onMain = QThread::currentThread() == gui; });
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(onMain);
}

TEST(Dispatch, SerialQueueKeepsOrder)
{
    SerialQueue queue;
    std::vector<int> order;
    for (int i = 0; i < 200; ++i)
        queue.async([&order, i] { order.push_back(i); });
    queue.waitForDone();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

// Qt's raster painter waits on the GUI thread for fill tasks it puts on Qt's global pool: the program's
// own work must get on while every thread there is taken, and must never take them itself.
TEST(Dispatch, ProgramWorkNeverNeedsQtsGlobalPool)
{
    Gate gate;
    QThreadPool* qtPool = QThreadPool::globalInstance();
    const int qtThreads = qtPool->maxThreadCount();
    std::atomic<int> holding { 0 };
    for (int i = 0; i < qtThreads; ++i)
        qtPool->start([&] {
            ++holding;
            gate.wait();
        });
    ASSERT_TRUE(eventually([&] { return holding == qtThreads; }));

    std::promise<void> status;
    std::promise<void> lookup;
    Dispatch::global([&] { status.set_value(); });
    Dispatch::network([&] { lookup.set_value(); });
    EXPECT_EQ(status.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_EQ(lookup.get_future().wait_for(30s), std::future_status::ready);
    gate.open();
    qtPool->waitForDone();
}

TEST(Dispatch, LookupsThatHangNeverHoldUpStatusQueries)
{
    Gate service;
    std::atomic<int> asking { 0 };
    // More look-ups than the network pool has threads, all waiting for a service that doesn't answer.
    for (int i = 0; i < 20; ++i)
        Dispatch::network([&] {
            ++asking;
            service.wait();
        });
    ASSERT_TRUE(eventually([&] { return asking > 0; }));

    std::promise<void> status;
    Dispatch::global([&] { status.set_value(); });
    EXPECT_EQ(status.get_future().wait_for(30s), std::future_status::ready);
    service.open();
    Dispatch::waitForDone();
    EXPECT_EQ(asking, 20);
}

TEST(WorkerPool, RunsAtMostItsThreadsAtOnce)
{
    WorkerPool pool(QStringLiteral("test"), 3, 0, WorkerPool::AtQuit::Drop);
    std::atomic<int> running { 0 };
    std::atomic<int> most { 0 };
    std::atomic<int> ran { 0 };
    for (int i = 0; i < 30; ++i)
        pool.start([&] {
            const int now = ++running;
            int seen = most;
            while (now > seen && !most.compare_exchange_weak(seen, now)) { }
            std::this_thread::sleep_for(2ms);
            --running;
            ++ran;
        });
    pool.waitForDone();
    EXPECT_EQ(ran, 30);
    EXPECT_LE(most, 3);
}

// A stream of tasks while every thread is busy wakes nobody: each thread takes the next task when it is done.
// An idle pool wakes one thread for one task.
TEST(WorkerPool, WakesAThreadOnlyWhenOneIsIdle)
{
    WorkerPool pool(QStringLiteral("test"), 2, 0, WorkerPool::AtQuit::Drop);
    Gate gate;
    std::atomic<int> blocked { 0 };
    std::atomic<int> ran { 0 };
    for (int i = 0; i < 2; ++i)
        pool.start([&] {
            ++blocked;
            gate.wait();
        });
    ASSERT_TRUE(eventually([&] { return blocked == 2; }));
    EXPECT_EQ(pool.wakeUps(), 2);
    for (int i = 0; i < 100; ++i)
        pool.start([&] { ++ran; });
    EXPECT_EQ(pool.wakeUps(), 2);
    gate.open();
    pool.waitForDone();
    EXPECT_EQ(ran, 100);
    EXPECT_EQ(pool.wakeUps(), 2);

    pool.start([&] { ++ran; });
    pool.waitForDone();
    EXPECT_EQ(ran, 101);
    EXPECT_EQ(pool.wakeUps(), 3);
}

TEST(WorkerPool, TheOldestDroppableWorkGivesWayWhenTooMuchWaits)
{
    WorkerPool pool(QStringLiteral("test"), 1, 2, WorkerPool::AtQuit::Drop);
    Gate gate;
    Journal journal;
    std::atomic<bool> busy { false };
    pool.start([&] {
        busy = true;
        gate.wait();
    });
    ASSERT_TRUE(eventually([&] { return busy.load(); }));
    const auto task = [&](std::string name) { return [&journal, name] { journal.add("ran " + name); }; };
    const auto dropped = [&](std::string name) { return [&journal, name] { journal.add("dropped " + name); }; };
    pool.start(task("a"), dropped("a"));
    pool.start(task("always"));
    pool.start(task("b"), dropped("b"));
    // Three droppable tasks wait where two may: the oldest goes, at once and on this thread.
    pool.start(task("c"), dropped("c"));
    EXPECT_EQ(journal.entries(), std::vector<std::string> { "dropped a" });
    gate.open();
    pool.waitForDone();
    EXPECT_EQ(journal.entries(), (std::vector<std::string> { "dropped a", "ran always", "ran b", "ran c" }));
}

TEST(WorkerPool, WorkOfAPoolRunsWithItsStopToken)
{
    EXPECT_FALSE(Dispatch::stopToken().stop_possible());
    WorkerPool pool(QStringLiteral("test"), 1, 0, WorkerPool::AtQuit::Drop);
    std::promise<bool> possible;
    pool.start([&] { possible.set_value(Dispatch::stopToken().stop_possible() && !Dispatch::cancelled()); });
    EXPECT_TRUE(possible.get_future().get());
}

// A quit with a task running (it waits for a gate) and one waiting, and one given after the quit.
TEST(WorkerPool, QuitDropsOrFinishesAndCancelsWork)
{
    using Entries = std::vector<std::string>;
    struct Case {
        const char* name;
        WorkerPool::AtQuit atQuit;
        std::chrono::milliseconds grace;
        bool openDuringQuit; // the running task's gate opens while the quit waits
        Entries journal;
    };
    const Case cases[] = {
        { "drop: the waiting task is dropped, the running one cancelled, later ones dropped", WorkerPool::AtQuit::Drop,
            60s, false, { "running cancelled" } },
        { "finish: what ends within the grace ends normally", WorkerPool::AtQuit::Finish, 60s, true,
            { "running ended", "waiting ran", "later ran cancelled" } },
        { "finish: after the grace everything runs cancelled, so that it fails quickly and says so",
            WorkerPool::AtQuit::Finish, 0ms, false,
            { "running cancelled", "waiting ran cancelled", "later ran cancelled" } },
    };
    for (const Case& c : cases) {
        WorkerPool pool(QStringLiteral("test"), 1, 0, c.atQuit);
        Gate gate;
        Journal journal;
        std::atomic<bool> running { false };
        const auto ran = [&journal](std::string name) {
            return [&journal, name] { journal.add(name + (Dispatch::cancelled() ? " ran cancelled" : " ran")); };
        };
        pool.start([&] {
            running = true;
            journal.add(gate.wait() ? "running ended" : "running cancelled");
        });
        pool.start(ran("waiting"));
        ASSERT_TRUE(eventually([&] { return running.load(); })) << c.name;
        auto quit = std::async(std::launch::async, [&] { return pool.quit(c.grace, 120s); });
        if (c.openDuringQuit) {
            EXPECT_EQ(quit.wait_for(100ms), std::future_status::timeout) << c.name;
            gate.open();
        }
        EXPECT_TRUE(quit.get()) << c.name;
        pool.start(ran("later"));
        pool.waitForDone();
        EXPECT_EQ(journal.entries(), c.journal) << c.name;
    }
}

// The processes whose environment holds NAME=value (a mark only the test's children carry).
std::vector<int> processesMarked(const QByteArray& mark)
{
    std::vector<int> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mark))
            found.push_back(pid);
    }
    return found;
}

TEST(ScriptRunner, CancelledWorkKillsTheScriptAndWhatItStarted)
{
    QTemporaryDir runs;
    const QByteArray mark = "QUELLMARK_TEST_MARK=" + runs.path().toUtf8();
    test::EnvOverride command(
        "QUELLMARK_OSASCRIPT", (test::testTools() + QStringLiteral("/osascript-stub/osascript")).toUtf8());
    test::EnvOverride record("OSASCRIPT_STUB_RECORD_DIR", runs.path().toUtf8());
    test::EnvOverride hang("OSASCRIPT_STUB_SLEEP", "600");
    test::EnvOverride marked("QUELLMARK_TEST_MARK", runs.path().toUtf8());

    WorkerPool pool(QStringLiteral("test"), 1, 0, WorkerPool::AtQuit::Drop);
    std::promise<ScriptResult> result;
    pool.start([&] { result.set_value(ScriptRunner(std::chrono::minutes(10)).run(QStringLiteral("delay 600"))); });
    // The stand-in has its script and sleeps, in a process of its own.
    ASSERT_TRUE(eventually([&] { return !QDir(runs.path()).isEmpty() && processesMarked(mark).size() >= 2; }));

    EXPECT_TRUE(pool.quit(0ms, 60s));
    EXPECT_FALSE(result.get_future().get().succeeded);
    EXPECT_TRUE(eventually([&] { return processesMarked(mark).empty(); }));
}

} // namespace
} // namespace qm
