#include "AppDelegate.h"
#include "DBusNotifier.h"
#include "MessageBoxAlerts.h"
#include "logstatus/LogDatabase.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Platform.h"
#include "platform/ScriptRunner.h"
#include "platform/SecretServiceKeychain.h"
#include "platform/Settings.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QThreadPool>

#include <chrono>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The program ends within 2 s of the close, whatever work is in flight: this long is left for that work to
// finish or to be cancelled (half of it for QSOs on their way to the logging program).
constexpr std::chrono::milliseconds kQuitBound { 1500 };

// Every status query opens a connection of its own to the log, whose caches (a few hundred KiB) are
// allocated at the open and freed at the close. By default glibc gives the free top of a thread's heap back
// to the system from 128 KiB on (a bound it also moves as it goes), so with a stream of decodes each query
// faulted its memory in anew: some 6,000 page faults a second at 100 CQs a second, and a TLB flush on every
// core each time memory went back. With fixed bounds, up to 8 MiB left free at the top of a heap (a large
// log's page cache) stays for the next query, and blocks of 1 MiB and more are still mapped on their own
// and given back as soon as they are freed.
void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

// Qt's raster engine hands a fill of more than about a hundred lines to its global thread pool in pieces
// of 64 lines and waits for them, whatever the fill's width. The table's scroll bar is such a fill, painted
// anew whenever rows come or go; its pieces woke a thread each, costing far more than the painting. One
// helper thread takes the pieces in turn, woken once; nothing else here uses that pool.
void paintFillsOnOneHelperThread()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace

int main(int argc, char* argv[])
{
    keepFreedMemoryForReuse();
    qm::LogDatabase::prepareLibrary();
    QApplication app(argc, argv);
    paintFillsOnOneHelperThread();
    QApplication::setApplicationName(QStringLiteral("Quellmark"));
    QApplication::setApplicationVersion(QStringLiteral(QUELLMARK_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("quellmark.org"));

    qm::MessageBoxAlerts alerts;
    qm::Application application;
    qm::ScriptRunner scriptRunner;
    qm::SecretServiceKeychain keychain;
    qm::DBusNotifier notifier;
    qm::Platform platform;
    platform.settings = &qm::Settings::standard();
    platform.alerts = &alerts;
    platform.application = &application;
    platform.scriptRunner = &scriptRunner;
    platform.keychain = &keychain;
    platform.notifier = &notifier;

    qm::AppDelegate delegate(platform);
    // From here on a logout, a shutdown or Ctrl+C ends the program as its window's close does.
    qm::TerminationSignals termination;
    QObject::connect(&termination, &qm::TerminationSignals::received, &delegate, [&delegate] { delegate.terminate(); });
    if (!application.terminateRequested())
        delegate.launch();
    // A start-up step that could not go on (a logging program's DXCC database that can't be opened) has
    // asked to end the program; a quit queued then may have been taken by an alert's own event loop.
    const int status = application.terminateRequested() ? 0 : app.exec();

    // Work still in flight uses what this function owns: it is cancelled (child processes killed) and
    // waited for before anything goes. Should some of it not end in time, the process ends around it.
    if (!qm::Dispatch::quit(kQuitBound))
        std::_Exit(status);
    return status;
}
