#pragma once
// Runs AppleScript source through osascript ("osascript -", the source on standard input). The command
// is $QUELLMARK_OSASCRIPT when set; a missing command, a failed or timed-out run all count as failure.
// Every run starts its own process, so runs from several threads may overlap.
//
// A run made by work of a pool ends as soon as that work is cancelled (Dispatch::stopToken()): the child
// is killed, with every process it started (it runs in a process group of its own), as on a time-out.

#include <QString>

#include <chrono>
#include <optional>

namespace qm {

struct ScriptResult {
    bool succeeded = false;
    // The script's result as text; absent when the script gave no result.
    std::optional<QString> text;
    // Why a run failed, in words for the operator (what the script or osascript said, where it said
    // anything); empty when it succeeded.
    QString error;
};

class ScriptRunner {
public:
    explicit ScriptRunner(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    virtual ~ScriptRunner() = default;

    virtual ScriptResult run(const QString& source) const;

    static QString command();

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace qm
