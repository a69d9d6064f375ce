#pragma once

namespace qm {

// The running application as the other subsystems see it.
class Application {
public:
    virtual ~Application() = default;
    // Ends the application: the event loop quits once control returns to it.
    virtual void terminate();
};

} // namespace qm
