#pragma once
// Fakes of the platform ports and helpers shared by the test suites.

#include "platform/Alerts.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/Settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qm::test {

// The local addresses (as text, "127.0.0.1", "::1") of every UDP socket of any process that is bound to
// 'port', as the kernel lists them in /proc/net/udp and /proc/net/udp6; empty where those don't exist.
QStringList udpListenersOnPort(quint16 port);

class RecordingAlerts final : public Alerts {
public:
    void showCritical(const QString& message, const QString& informative) override;
    std::vector<std::pair<QString, QString>> shown() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<QString, QString>> m_shown;
};

class RecordingApplication final : public Application {
public:
    void terminate() override { ++terminated; }
    int terminated = 0;
};

// Sets (or, without a value, unsets) one environment variable for the life of the object, then puts
// back what was there before.
class EnvOverride {
public:
    EnvOverride(const char* name, const QByteArray& value);
    explicit EnvOverride(const char* name);
    ~EnvOverride();
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A temporary HOME (and XDG folders below it) for the life of the object; the old values come back after.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    // Writes 'bytes' to 'relative' below the home folder, creating folders.
    QString write(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
    EnvOverride m_home;
    EnvOverride m_config;
    EnvOverride m_state;
};

// Settings in a temporary file, with fake alerts and application, wired into a Platform.
struct TestPlatform {
    TestPlatform();
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    RecordingAlerts alerts;
    RecordingApplication application;
    Platform platform;
};

// $QUELLMARK_TEST_TOOLS, else the tools folder (the stand-ins) beside this test's own folder in the build tree.
QString testTools();

// The lines captured from the shared log while the object lives (threshold Verbose).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString& text) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace qm::test
