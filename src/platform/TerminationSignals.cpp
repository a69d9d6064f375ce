#include "platform/TerminationSignals.h"

#include "base/SharedLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm {

namespace {

// The handler's end and the notifier's end of the socket pair. A signal handler reaches nothing else.
int signalSocket[2] = { -1, -1 };
constexpr int kSignals[] = { SIGTERM, SIGINT };

extern "C" void forwardSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
    errno = saved;
}

void handleWith(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSocket) != 0) {
        QM_ERROR(QStringLiteral("Can't follow SIGTERM and SIGINT: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        return;
    }
    // Child processes don't inherit it, and the handler never blocks on it (a signal more is one too many).
    for (const int end : signalSocket)
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(signalSocket[0], F_SETFL, ::fcntl(signalSocket[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    handleWith(forwardSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    handleWith(SIG_DFL);
    delete m_notifier;
    ::close(signalSocket[0]);
    ::close(signalSocket[1]);
    signalSocket[0] = signalSocket[1] = -1;
}

void TerminationSignals::readSignal()
{
    char byte = 0;
    if (::read(signalSocket[1], &byte, 1) == 1)
        Q_EMIT received(static_cast<unsigned char>(byte));
}

} // namespace qm
