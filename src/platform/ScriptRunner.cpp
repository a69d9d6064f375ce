#include "ScriptRunner.h"

#include <QProcess>

namespace qm {

ScriptRunner::ScriptRunner(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
{
}

QString ScriptRunner::command()
{
    const QString chosen = qEnvironmentVariable("QUELLMARK_OSASCRIPT");
    return chosen.isEmpty() ? QStringLiteral("osascript") : chosen;
}

ScriptResult ScriptRunner::run(const QString& source) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(command(), { QStringLiteral("-") });
    if (!process.waitForStarted(int(m_timeout.count())))
        return {};
    process.write(source.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(int(m_timeout.count()))) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    // osascript prints the result followed by a line feed, and nothing at all when there is no result.
    QByteArray out = process.readAllStandardOutput();
    if (out.isEmpty())
        return { true, std::nullopt };
    if (out.endsWith('\n'))
        out.chop(1);
    return { true, QString::fromUtf8(out) };
}

} // namespace qm
