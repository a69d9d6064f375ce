#pragma once
// SIGTERM (logout, shutdown) and SIGINT end the program the way closing its window does, instead of at
// once: the signal handler only writes to a socket, whose notifier reports the signal on the GUI thread,
// where the program's own quit runs (settings kept, work cancelled, child processes ended).

#include <QObject>

class QSocketNotifier;

namespace qm {

class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    // Takes over both signals; one object in the process at a time.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives both back to their default handling.
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

Q_SIGNALS:
    void received(int signal);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace qm
