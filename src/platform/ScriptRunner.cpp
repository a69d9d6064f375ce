#include "ScriptRunner.h"

#include "platform/Dispatch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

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

ScriptResult failure(QString error)
{
    return { false, std::nullopt, std::move(error) };
}

// The last line osascript wrote to its error output ("execution error: … (-600)"); what it says first is
// the script's own position.
QString lastErrorLine(QProcess& process)
{
    const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (!line->trimmed().isEmpty())
            return line->trimmed();
    return QString();
}

// Whether 'program' names no file at all, where it is looked for as the start looks for it: a path as it
// stands, a bare name in each folder of PATH. A file that is there but can't be run is not missing.
bool isMissing(const QString& program)
{
    if (program.contains(u'/'))
        return !QFileInfo::exists(program);
    const QStringList folders = qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    return std::none_of(folders.cbegin(), folders.cend(),
        [&](const QString& folder) { return QFileInfo::exists(QDir(folder).filePath(program)); });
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
        return failure(QStringLiteral("the program is ending"));
    const QDeadlineTimer deadline(m_timeout);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
#ifdef Q_OS_UNIX
    // A group of its own, so that a time-out or the program's end reaches the children it starts too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.start(command(), { QStringLiteral("-") });
    if (!process.waitForStarted(int(m_timeout.count()))) {
        // The system's words for it ("execvp: No such file or directory") don't say which program is missing.
        if (process.error() == QProcess::FailedToStart && isMissing(command()))
            return failure(QStringLiteral("%1 is not installed on this computer").arg(command()));
        return failure(QStringLiteral("%1 could not be started (%2)").arg(command(), process.errorString()));
    }
    process.write(source.toUtf8());
    process.closeWriteChannel();
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(kSliceMs)) {
        if (stop.stop_requested() || deadline.hasExpired()) {
            killGroup(process);
            return failure(stop.stop_requested()
                    ? QStringLiteral("the program is ending")
                    : QStringLiteral("no answer within %1 s").arg(m_timeout.count() / 1000.0));
        }
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return failure(QStringLiteral("%1 crashed").arg(command()));
    if (process.exitCode() != 0) {
        const QString said = lastErrorLine(process);
        return failure(said.isEmpty()
                ? QStringLiteral("%1 ended with exit status %2").arg(command()).arg(process.exitCode())
                : said);
    }
    // osascript prints the result followed by a line feed, and nothing at all when there is no result.
    QByteArray out = process.readAllStandardOutput();
    if (out.isEmpty())
        return { true, std::nullopt, QString() };
    if (out.endsWith('\n'))
        out.chop(1);
    return { true, QString::fromUtf8(out), QString() };
}

} // namespace qm
