#pragma once
// A Logger whose radio operations record their calls instead of running AppleScript. The receive
// frequency reads back what was last set.

#include "logger/Logger.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <functional>
#include <mutex>

namespace qm::test {

class FakeLogger : public Logger {
public:
    explicit FakeLogger(QString mode = QStringLiteral("DATA-U"))
        : Logger(Platform {}, QStringLiteral("None"), std::nullopt)
        , m_mode(std::move(mode))
    {
    }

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
    void setTX() const override { record(QStringLiteral("setTX")); }
    void setRX() const override { record(QStringLiteral("setRX")); }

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

private:
    QString record(const QString& operation, const QString& argument = {}, const QString& result = {}) const
    {
        if (duringCall)
            duringCall();
        std::lock_guard lock(m_mutex);
        m_calls.append(operation + QLatin1Char('(') + argument + QLatin1Char(')'));
        m_offGuiThread = m_offGuiThread && QThread::currentThread() != QCoreApplication::instance()->thread();
        return operation == QLatin1String("getRxFrequency") ? m_frequency : result;
    }

    mutable std::mutex m_mutex;
    mutable QStringList m_calls;
    mutable QString m_frequency = QStringLiteral("14074000");
    mutable bool m_offGuiThread = true;
    const QString m_mode;
};

} // namespace qm::test
