#pragma once
// Writes a status query's lines to the shared log under the name of the operation it serves
// ("MLDXStatus", "RUMlogStatus", "AetherStatus", "Status"), whichever helper writes them; the DXCC
// loaders' reports use it too, under the loader's name.

#include <QString>

#include <source_location>

namespace qm {

class StatusLog {
public:
    explicit StatusLog(const char* function)
        : m_function(function)
    {
    }

    bool tracing() const;
    void trace(const QString& message, std::source_location where = std::source_location::current()) const;
    void progress(const QString& message, std::source_location where = std::source_location::current()) const;
    void error(const QString& message, std::source_location where = std::source_location::current()) const;

private:
    const char* m_function;
};

} // namespace qm
