#include "FuzzSupport.h"

#include "base/SharedLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace qm::fuzz {

namespace {

QTemporaryDir* scratch = nullptr;

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

} // namespace

void setUp()
{
    static int argc = 1;
    static char name[] = "quellmark-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static QTemporaryDir dir;
    scratch = &dir;
    qputenv("HOME", dir.path().toUtf8());
    qInstallMessageHandler(dropMessage);
    sharedLog().setUp(LogLevel::Verbose, SharedLog::Switches{}, QStringLiteral("/dev/null"));
}

QString writeScratch(const QString& name, const QByteArray& bytes)
{
    const QString path = scratch->path() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

} // namespace qm::fuzz
