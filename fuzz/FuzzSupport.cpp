#include "FuzzSupport.h"

#include "base/SharedLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace qm::fuzz {

namespace {

QTemporaryDir* scratch = nullptr;

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

} // namespace

void setUp(LogLevel threshold)
{
    static int argc = 1;
    static char name[] = "quellmark-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    // Inputs are written to files and read back many thousand times a second: a file system in memory
    // spares the disk and the time its writes cost.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
            ? QStringLiteral("/dev/shm/quellmark-fuzz-XXXXXX")
            : QDir::tempPath() + QStringLiteral("/quellmark-fuzz-XXXXXX"));
    scratch = &dir;
    qputenv("HOME", dir.path().toUtf8());
    qInstallMessageHandler(dropMessage);
    // Lines are made as the program makes them, then dropped unformatted: writing each into a file, even
    // /dev/null, took a tenth of the time of an input that holds damaged lines.
    sharedLog().setUp(threshold, SharedLog::Switches{}, QString());
}

QString writeScratch(const QString& name, const QByteArray& bytes)
{
    const QString path = scratch->path() + QLatin1Char('/') + name;
    // One call each, not a file object's checks: the file readers under test run right after on every input.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        std::abort();
    ::close(fd);
    return path;
}

} // namespace qm::fuzz
