/*
 * Runs a handler on the worker pool, steered by two flags under one mutex: changed() starts a loop
 * or marks one more round, and the loop ends only when no round is marked.
 */
#include "FileEventRunner.h"

#include "platform/Dispatch.h"

namespace qm {

FileEventRunner::FileEventRunner(std::function<void()> handler)
    : m_state(std::make_shared<State>())
{
    m_state->handler = std::move(handler);
}

void FileEventRunner::changed()
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->running) {
            m_state->again = true;
            return;
        }
        m_state->running = true;
    }
    Dispatch::global([state = m_state] { run(state); });
}

void FileEventRunner::run(const std::shared_ptr<State>& state)
{
    for (;;) {
        state->handler();
        std::lock_guard lock(state->mutex);
        // Testing 'again' and clearing 'running' under one lock leaves no gap in which a change
        // could go unnoticed.
        if (!state->again) {
            state->running = false;
            state->idle.notify_all();
            return;
        }
        state->again = false;
    }
}

void FileEventRunner::waitForIdle() const
{
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [this] { return !m_state->running; });
}

} // namespace qm
