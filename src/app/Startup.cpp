/*
 * Picks the log file's path for the platform and readies the settings and the log in order:
 * defaults are registered before the level is read, and the log comes last because it needs that
 * level.
 */
#include "Startup.h"

#include "platform/Settings.h"
#include "base/RegisteredDefaults.h"
#include "base/SharedLog.h"

#include <QDir>

namespace qm {

QString logFilePath()
{
#ifdef Q_OS_MACOS
    return QDir::homePath() + QStringLiteral("/Library/Logs/Quellmark.log");
#else
    // Unset and empty are treated alike, both giving ".local/state" under the home directory.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Quellmark/Quellmark.log");
#endif
}

void prepareSharedObjects(Settings& settings, const QString& logPath)
{
    settings.registerDefaults(registeredDefaults());
    settings.remove(QStringLiteral("Notifications"));
    const QVariant level = settings.object(QStringLiteral("Log level"));
    // Only a text names a level; anything else keeps the info threshold.
    const QString levelText = level.typeId() == QMetaType::QString ? level.toString() : QString();
    sharedLog().setUp(logLevelFromSetting(levelText), SharedLog::Switches{}, logPath);
}

} // namespace qm
