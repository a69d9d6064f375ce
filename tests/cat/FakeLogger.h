#pragma once
// A Logger whose radio operations record their calls instead of running AppleScript. The receive
// frequency reads back what was last set. One operation can be made to hang, as a script does while the
// logging program does not answer, and the transmit switches to fail, as a script does that the logging
// program refuses.

#include "logger/Logger.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace qm::test {

class FakeLogger : public Logger {
public:
    explicit FakeLogger(QString mode = QStringLiteral("DATA-U"), QString name = QStringLiteral("None"))
        : Logger(Platform {}, std::move(name), std::nullopt)
        , m_mode(std::move(mode))
    {
    }
    ~FakeLogger() override { release(); }

    QString getRxFrequency() const override { return record(QStringLiteral("getRxFrequency")); }
    void setRxFrequency(const QString& value) const override
    {
        record(QStringLiteral("setRxFrequency"), value);
        std::lock_guard lock(m_mutex);
        m_frequency = value;
    }
    QString getTxFrequency() const override
    {
        return record(QStringLiteral("getTxFrequency"), {}, QStringLiteral(".000"));
    }
    void setTxFrequency(const QString& value) const override { record(QStringLiteral("setTxFrequency"), value); }
    QString getSplit() const override { return record(QStringLiteral("getSplit"), {}, QStringLiteral("OFF")); }
    void setSplit(const QString& value) const override { record(QStringLiteral("setSplit"), value); }
    QString getMode() const override { return record(QStringLiteral("getMode"), {}, m_mode); }
    void setMode(const QString& value) const override { record(QStringLiteral("setMode"), value); }
    bool setTX() const override
    {
        record(QStringLiteral("setTX"));
        std::lock_guard lock(m_mutex);
        return !m_failTX;
    }
    bool setRX() const override
    {
        record(QStringLiteral("setRX"));
        std::lock_guard lock(m_mutex);
        return !m_failRX;
    }

    // "operation(argument)" for each call, in order.
    QStringList calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    bool calledOffGuiThread() const
    {
        std::lock_guard lock(m_mutex);
        return m_offGuiThread;
    }
    // Runs inside every call, before it returns.
    std::function<void()> duringCall;

    // The transmit switches report a failed script (true) or a carried-out one.
    void failSwitches(bool tx, bool rx)
    {
        std::lock_guard lock(m_mutex);
        m_failTX = tx;
        m_failRX = rx;
    }
    // Every later call of 'operation' ("setTX", "getMode" …) waits inside until release().
    void hang(const QString& operation)
    {
        std::lock_guard lock(m_mutex);
        m_hanging = operation;
        m_released = false;
        m_hangingCalls = 0;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // Waits (patiently) until a call of the hanging operation is inside.
    bool waitUntilHanging() const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_hangingCalls > 0; });
    }

private:
    QString record(const QString& operation, const QString& argument = {}, const QString& result = {}) const
    {
        if (duringCall)
            duringCall();
        std::unique_lock lock(m_mutex);
        m_calls.append(operation + QLatin1Char('(') + argument + QLatin1Char(')'));
        m_offGuiThread = m_offGuiThread && QThread::currentThread() != QCoreApplication::instance()->thread();
        if (operation == m_hanging) {
            ++m_hangingCalls;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        }
        return operation == QLatin1String("getRxFrequency") ? m_frequency : result;
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable QStringList m_calls;
    mutable QString m_frequency = QStringLiteral("14074000");
    mutable bool m_offGuiThread = true;
    mutable int m_hangingCalls = 0;
    QString m_hanging;
    bool m_released = true;
    bool m_failTX = false;
    bool m_failRX = false;
    const QString m_mode;
};

} // namespace qm::test
