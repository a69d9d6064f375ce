#pragma once
// Runs the change handler of one watched file on the worker pool, never twice at once: changes reported
// while it runs are merged into one further run, which reads the file again as a whole event.
//
// The runner's state is shared with the run in progress, so the owner may go away without waiting for it
// (a run may sit behind a modal alert until the operator dismisses it).

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace qm {

class FileEventRunner {
public:
    explicit FileEventRunner(std::function<void()> handler);

    // Any thread. Starts a run, or marks one further run when one is going on.
    void changed();
    // Returns when no run is going on or due. Never call it from the GUI thread while a run may wait for it.
    void waitForIdle() const;

    FileEventRunner(const FileEventRunner&) = delete;
    FileEventRunner& operator=(const FileEventRunner&) = delete;

private:
    struct State {
        std::function<void()> handler;
        std::mutex mutex;
        std::condition_variable idle;
        bool running = false;
        bool again = false;
    };
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};

} // namespace qm
