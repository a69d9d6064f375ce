#include "ScriptRunner.h"

#include "platform/Dispatch.h"

#include <QDeadlineTimer>
#include <QProcess>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace qm {

namespace {

// How long one wait for the child lasts before the cancellation is looked at again.
constexpr int kSliceMs = 50;

// Ends the child and whatever it started: it leads a process group of its own.
void killGroup(QProcess& process)
{
#ifdef Q_OS_UNIX
    if (const qint64 pid = process.processId(); pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
#endif
    process.kill();
    process.waitForFinished();
}

} // namespace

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
    const std::stop_token stop = Dispatch::stopToken();
    if (stop.stop_requested())
        return {};
    const QDeadlineTimer deadline(m_timeout);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
#ifdef Q_OS_UNIX
    // A group of its own, so that a time-out or the program's end reaches the children it starts too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.start(command(), { QStringLiteral("-") });
    if (!process.waitForStarted(int(m_timeout.count())))
        return {};
    process.write(source.toUtf8());
    process.closeWriteChannel();
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(kSliceMs)) {
        if (stop.stop_requested() || deadline.hasExpired()) {
            killGroup(process);
            return {};
        }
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
