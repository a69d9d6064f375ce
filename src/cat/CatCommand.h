#pragma once
// One Commander command as the read loop hands it to the dispatch: the value of a "command" field and the
// value of the "parameters" field right after it (possibly empty).

#include <QString>

#include <functional>

namespace qm {

struct CatCommand {
    QString name;
    QString parameters;
    bool operator==(const CatCommand&) const = default;
};

// Carries out one command and returns the reply to write, possibly empty. Runs on the CAT server's thread.
using CommandHandler = std::function<QString(const CatCommand&)>;

} // namespace qm
