#pragma once
// The working half of the Commander: the listening socket and the registry of open connections, on the
// Commander's own thread, and the worker threads on which the connections' commands run. Every member
// function runs on the Commander's thread, which never waits for a command.

#include "CatCommand.h"
#include "platform/WorkerPool.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;

namespace qm {

class CatConnection;

// Receives the CAT status texts on the GUI thread, in the order they arise.
using StatusCallback = std::function<void(const std::optional<QString>&)>;

class CommanderServer : public QObject {
    Q_OBJECT
public:
    CommanderServer(qint64 port, CommandHandler handler, StatusCallback status);
    ~CommanderServer() override;

    // Listens on 127.0.0.1 and the port; returns the bound address ("127.0.0.1:1025"), or nothing when
    // the socket could not be made (the error is logged).
    std::optional<QString> start();
    // Closes the listening socket; accepted connections stay served.
    void stop();
    // Every open connection that left the transmitter on switches it off, after what it sent before;
    // 'done' is released once all have.
    void unkeyAll(const QString& reason, std::shared_ptr<void> done);
    // The Commander lets go: stops listening and, once no connection is open (at once, or when the last
    // one closes), ends the thread, which then deletes this object. True when that happened at once.
    bool release();

    // Readable from any thread.
    qsizetype openSocketCount() const { return m_openCount.load(); }

private:
    void acceptConnection();
    void connectionClosed(CatConnection* connection);
    void showTransmitFault(const std::optional<QString>& fault);
    void setStatus(const QString& text);

    const qint64 m_port;
    const CommandHandler m_handler;
    const StatusCallback m_status;
    // Where the connections' commands run: a thread each for as many connections as run commands at
    // once, up to a bound, so that a hanging script holds up only its own connection. At the program's end
    // a switch-off under way gets the quit's grace, then its script is ended with the rest.
    WorkerPool m_workers;
    QTcpServer* m_listenSocket = nullptr;
    // Keyed by the connection itself: a descriptor number freed by one connection and reused by the next
    // must not let the late removal of the first drop the second.
    QSet<CatConnection*> m_openSockets;
    std::atomic<qsizetype> m_openCount { 0 };
    bool m_released = false;
    // The status text of the last connection event, and the transmit warning shown with it.
    QString m_statusText;
    std::optional<QString> m_transmitFault;
};

} // namespace qm
