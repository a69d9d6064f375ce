#pragma once
// What one status call found: the status keys read from the log, or why the log could not be read.
// A log that could not be read gives no answer at all rather than an empty one: an empty answer says
// "nothing worked", so the CQ table and the notifications would show every station as new.

#include <QVariantMap>

#include <optional>

namespace qm {

enum class LogReadFailure {
    Missing, // no file at the path: deleted or moved
    DanglingLink, // a link whose target does not exist
    CantOpen, // SQLite can't open what is there
    NoTable, // the logging program's table is not in the file
    Busy, // a writer held its lock longer than the busy time-out
};

class StatusAnswer {
public:
    // Implicit, so that a query returns its keys or its failure as they are.
    StatusAnswer(QVariantMap keys)
        : m_keys(std::move(keys))
    {
    }
    StatusAnswer(LogReadFailure failure)
        : m_failure(failure)
    {
    }

    // Only true status keys; absent when the log could not be read.
    const std::optional<QVariantMap>& keys() const { return m_keys; }
    std::optional<LogReadFailure> failure() const
    {
        return m_keys ? std::nullopt : std::optional<LogReadFailure>(m_failure);
    }

    bool operator==(const StatusAnswer& other) const = default;

private:
    std::optional<QVariantMap> m_keys;
    LogReadFailure m_failure = LogReadFailure::CantOpen;
};

} // namespace qm
