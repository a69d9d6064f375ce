#pragma once

#include <atomic>

namespace qm {

// The running application as the other subsystems see it.
class Application {
public:
    virtual ~Application() = default;
    // Ends the application: the event loop quits once control returns to it. A request made before the
    // main event loop runs (during start-up, perhaps inside a modal alert's own loop) is remembered, so
    // that the program ends instead of entering its main loop.
    virtual void terminate();
    bool terminateRequested() const { return m_requested.load(); }

private:
    std::atomic<bool> m_requested{false};
};

} // namespace qm
