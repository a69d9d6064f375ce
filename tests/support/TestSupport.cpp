/*
 * Gives tests disposable surroundings: recorded alerts, scoped environment variables, a temporary
 * home and settings, and a readable shared log. The scoped helpers change process-wide state in
 * the constructor and restore or reset it in the destructor, so overlapping overrides of one
 * variable must end in reverse order. The UDP lookup stands apart and reads the kernel's tables
 * afresh at each call.
 */
#include "TestSupport.h"

#include "base/SharedLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QtEndian>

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

// The old value is read before the body overwrites it. The pointer to the name is kept for the
// destructor, so its text must outlive the object, as a literal does.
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
    // qgetenv gives an empty array both for an unset variable and for one set to nothing. m_had
    // tells them apart: the first is unset again, the second comes back empty.
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

// m_dir is declared first, so it exists when HOME takes its path and is removed after the
// overrides have put the old values back.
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

QStringList udpListenersOnPort(quint16 port)
{
    QStringList listeners;
    // The tables print a port as four upper-case hex digits, so 5353 is looked for as ":14E9".
    const QString portSuffix = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const char* table : { "/proc/net/udp", "/proc/net/udp6" }) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // header
        while (!file.atEnd()) {
            const QStringList fields = QString::fromLatin1(file.readLine()).simplified().split(QLatin1Char(' '));
            if (fields.size() < 2 || !fields.at(1).endsWith(portSuffix))
                continue;
            // The address is printed as 32-bit words in the machine's own byte order: their bytes in memory
            // are the address's bytes.
            const QString hex = fields.at(1).section(QLatin1Char(':'), 0, 0);
            QByteArray bytes;
            for (qsizetype at = 0; at + 8 <= hex.size(); at += 8) {
                const quint32 word = hex.mid(at, 8).toUInt(nullptr, 16);
                bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
            }
            QHostAddress address;
            if (bytes.size() == 4)
                address.setAddress(qFromBigEndian<quint32>(bytes.constData()));
            else if (bytes.size() == 16)
                address.setAddress(reinterpret_cast<const quint8*>(bytes.constData()));
            listeners.append(address.toString());
        }
    }
    return listeners;
}

} // namespace qm::test
