#pragma once
// The desktop services a component needs, handed to it at construction. main() wires the real ones;
// tests put fakes in. A component uses only the services its job needs; the others may stay empty.

namespace qm {

class Settings;
class Alerts;
class Application;
class ScriptRunner;
class Keychain;
class Notifier;

struct Platform {
    Settings* settings = nullptr;
    Alerts* alerts = nullptr;
    Application* application = nullptr;
    ScriptRunner* scriptRunner = nullptr;
    Keychain* keychain = nullptr;
    Notifier* notifier = nullptr;
};

} // namespace qm
