#include "TestSupport.h"

#include "wsjtx/shared/SharedLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm::test {

void RecordingAlerts::showCritical(const QString& message, const QString& informative)
{
    std::lock_guard lock(m_mutex);
    m_shown.emplace_back(message, informative);
}

std::vector<std::pair<QString, QString>> RecordingAlerts::shown() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

TempHome::TempHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    , m_oldState(qgetenv("XDG_STATE_HOME"))
{
    qputenv("HOME", m_dir.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_STATE_HOME");
}

TempHome::~TempHome()
{
    qputenv("HOME", m_oldHome);
    if (m_oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    if (m_oldState.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", m_oldState);
}

QString TempHome::write(const QString& relative, const QByteArray& bytes) const
{
    const QString full = m_dir.path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return full;
}

TestPlatform::TestPlatform()
    : settings(std::make_unique<Settings>(dir.path() + QStringLiteral("/settings.plist")))
{
    platform.settings = settings.get();
    platform.alerts = &alerts;
    platform.application = &application;
}

LogCapture::LogCapture()
    : m_path(m_dir.path() + QStringLiteral("/test.log"))
{
    sharedLog().setUp(LogLevel::Verbose, SharedLog::Switches{}, m_path);
}

LogCapture::~LogCapture()
{
    sharedLog().reset();
}

QStringList LogCapture::lines() const
{
    sharedLog().flush();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool LogCapture::contains(const QString& text) const
{
    const QStringList all = lines();
    for (const QString& line : all)
        if (line.contains(text))
            return true;
    return false;
}

} // namespace qm::test
