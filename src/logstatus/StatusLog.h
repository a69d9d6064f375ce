#pragma once
// Writes a status query's lines to the shared log under the name of the operation it serves
// ("MLDXStatus", "RUMlogStatus", "AetherStatus", "Status"), whichever helper writes them.

#include <QString>
#include <QVariantMap>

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

    // A one-line text form of a record or an answer: "{Band = 20M; Call = K1ABC; DXCC = 291}".
    static QString describe(const QVariantMap& map);

private:
    const char* m_function;
};

} // namespace qm
