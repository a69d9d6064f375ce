#pragma once
// Where each logging program keeps the path of its log database, and how it becomes a file-system path:
//   MacLoggerDX  its preferences domain, "qso_data_source_sql_db_path", a location (path text or URL data)
//   RUMlog       domain "RumLogOwn", "LogName", a colon-separated HFS path
//   RUMlogNG     the preferences file in its sandbox container, "LogFileUrlStringSecured", bookmark data
//   Aether       its preferences domain, "LastOpenDocumentsKey", a list whose last entry is the path
// Shared by Logger::findDbFile and the preferences window; it only reads, never reports. The Logger
// takes only Found as a database; the preferences window clears its field on NoPath and keeps what
// it shows on NothingFound.

#include "Logger.h"

#include <QString>

namespace qm {

class LogDatabaseDiscovery {
public:
    enum class Outcome {
        Found, // 'path' is the database
        NoPath, // the program names a database, but not as a path (Aether's last entry is no text)
        NothingFound // no preferences, no key, a value of the wrong kind, or nothing that converts
    };
    struct Result {
        Outcome outcome = Outcome::NothingFound;
        QString path;
    };

    // Looks in the preferences of 'program'; LoggingProgram::None finds nothing.
    static Result find(LoggingProgram program);
};

} // namespace qm
