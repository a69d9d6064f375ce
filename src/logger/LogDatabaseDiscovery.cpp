/*
 * Turns what a logging program stored about its own log into a path, then records that path in the
 * Logger and under "Log File". Each program has one reader, which opens its preferences, takes one
 * key and converts the value if it isn't a plain path yet. A missing key or a failed conversion
 * gives a default Result, which means NothingFound. Only findDbFile changes state, and it treats
 * NoPath and NothingFound alike.
 */
#include "LogDatabaseDiscovery.h"

#include "platform/Bookmark.h"
#include "platform/BundleIdentifiers.h"
#include "platform/ForeignPreferences.h"
#include "platform/HfsPath.h"
#include "platform/Settings.h"

namespace qm {

namespace {

using Result = LogDatabaseDiscovery::Result;
using Outcome = LogDatabaseDiscovery::Outcome;

Result found(const std::optional<QString>& path)
{
    if (!path)
        return {};
    return { Outcome::Found, *path };
}

Result macLoggerDX()
{
    const auto prefs = ForeignPreferences::forDomain(QLatin1String(BundleIdentifiers::MacLoggerDX));
    return found(prefs.url(QStringLiteral("qso_data_source_sql_db_path")));
}

Result rumlog()
{
    const auto prefs = ForeignPreferences::forDomain(QLatin1String(BundleIdentifiers::RUMlogPreferencesDomain));
    const auto hfs = prefs.string(QStringLiteral("LogName"));
    return hfs ? found(hfsPathToPosix(*hfs)) : Result {};
}

Result rumlogNG()
{
    const auto prefs = ForeignPreferences::forContainer(QLatin1String(BundleIdentifiers::RUMlogNG));
    const auto bookmark = prefs.data(QStringLiteral("LogFileUrlStringSecured"));
    return bookmark ? found(resolveBookmark(*bookmark)) : Result {};
}

Result aether()
{
    const auto prefs = ForeignPreferences::forDomain(QLatin1String(BundleIdentifiers::Aether));
    const auto documents = prefs.array(QStringLiteral("LastOpenDocumentsKey"));
    // constLast needs at least one element, so an empty list has to leave here.
    if (!documents || documents->isEmpty())
        return {};
    const QVariant& last = documents->constLast();
    // Checked before toString, which would also turn a number into text and pass it off as a path.
    if (last.typeId() != QMetaType::QString)
        return { Outcome::NoPath, QString() };
    return { Outcome::Found, last.toString() };
}

} // namespace

LogDatabaseDiscovery::Result LogDatabaseDiscovery::find(LoggingProgram program)
{
    switch (program) {
    case LoggingProgram::MacLoggerDX:
        return macLoggerDX();
    case LoggingProgram::RUMlog:
        return rumlog();
    case LoggingProgram::RUMlogNG:
        return rumlogNG();
    case LoggingProgram::Aether:
        return aether();
    case LoggingProgram::None:
        break;
    }
    return {};
}

void Logger::findDbFile()
{
    const auto result = LogDatabaseDiscovery::find(program());
    if (result.outcome == LogDatabaseDiscovery::Outcome::Found)
        m_dbFile = result.path;
    else
        m_dbFile.reset();
    // The setting follows m_dbFile: removing an old path leaves "Log File" unset, so the next
    // Logger built from the settings searches again.
    if (m_dbFile)
        m_platform.settings->set(QStringLiteral("Log File"), *m_dbFile);
    else if (m_platform.settings->isStored(QStringLiteral("Log File")))
        m_platform.settings->remove(QStringLiteral("Log File"));
}

} // namespace qm
