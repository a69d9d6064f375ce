#include "TestSupport.h"

#include "wsjtx/shared/SharedLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm::test {

QString testTools()
{
    const QString tools = qEnvironmentVariable("QUELLMARK_TEST_TOOLS");
    if (!tools.isEmpty())
        return tools;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools");
}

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

EnvOverride::EnvOverride(const char* name, const QByteArray& value)
    : m_name(name)
    , m_had(qEnvironmentVariableIsSet(name))
    , m_old(qgetenv(name))
{
    qputenv(name, value);
}

EnvOverride::EnvOverride(const char* name)
    : m_name(name)
    , m_had(qEnvironmentVariableIsSet(name))
    , m_old(qgetenv(name))
{
    qunsetenv(name);
}

EnvOverride::~EnvOverride()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

TempHome::TempHome()
    : m_home("HOME", m_dir.path().toUtf8())
    , m_config("XDG_CONFIG_HOME")
    , m_state("XDG_STATE_HOME")
{
}

TempHome::~TempHome() = default;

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
    sharedLog().setUp(LogLevel::Verbose, SharedLog::Switches {}, m_path);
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
