#pragma once
// The working half of the Commander: the listening socket and the registry of open connections, on the
// Commander's own thread. Every member function runs on that thread.

#include "CatCommand.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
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

    // Listens on 127.0.0.1 and the port; returns the bound address ("127.0.0.1:1025"), or nothing when
    // the socket could not be made (the error is logged).
    std::optional<QString> start();
    // Closes the listening socket; accepted connections stay served.
    void stop();
    // The Commander lets go: stops listening and, once no connection is open (at once, or when the last
    // one closes), ends the thread, which then deletes this object. True when that happened at once.
    bool release();

    // Readable from any thread.
    qsizetype openSocketCount() const { return m_openCount.load(); }

private:
    void acceptConnection();
    void connectionClosed(CatConnection* connection);
    void postStatus(const QString& text) const;

    const qint64 m_port;
    const CommandHandler m_handler;
    const StatusCallback m_status;
    QTcpServer* m_listenSocket = nullptr;
    // Keyed by the connection itself: a descriptor number freed by one connection and reused by the next
    // must not let the late removal of the first drop the second.
    QSet<CatConnection*> m_openSockets;
    std::atomic<qsizetype> m_openCount { 0 };
    bool m_released = false;
};

} // namespace qm
