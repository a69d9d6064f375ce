#pragma once
// The CAT server through which WSJT-X reads and sets the radio: a TCP server on 127.0.0.1 speaking the
// Commander protocol. The listening socket and every accepted connection live on one thread that this
// object owns, which only accepts, reads and writes; the commands (AppleScript runs included) run on the
// server's worker threads, each connection's one after another, so that neither the GUI thread nor
// another connection waits for a slow script.
//
// Status texts go to the callback on the GUI thread, in order: "WSJT-X connected to port " and the port
// when a connection is accepted, "Listening on port " and the port when one closes (the port is always
// this server's own, as given to the constructor). While a transmit switch has failed in the logging
// program, the texts carry that warning until a switch succeeds.
//
// Lifetime: stop() closes only the listening socket; connections already accepted stay served. Stopping
// or destroying the Commander switches the transmitter off for every connection that left it on; the
// destructor waits for that, a bounded time. Destroying the Commander with connections open hands its
// thread over to them: the thread keeps serving them (and reporting their closes) and ends after the last
// one closes.

#include "CatCommand.h"
#include "CommanderServer.h"

#include <QString>

#include <memory>
#include <optional>

class QThread;

namespace qm {

class CommandDispatch;

class Commander {
public:
    // Idle: nothing opened, nothing logged. Any port is taken; one outside 0..65535 fails at start().
    // The shell keeps one CommandDispatch for the program's life and hands it to every server it makes,
    // so that the transmit state that "CmdSendTx" reports survives a restart of the server.
    Commander(qint64 port, std::shared_ptr<CommandDispatch> dispatch, StatusCallback status);
    // The same with any command handler in place of the dispatch.
    Commander(qint64 port, CommandHandler handler, StatusCallback status);
    ~Commander();

    Commander(const Commander&) = delete;
    Commander& operator=(const Commander&) = delete;

    qint64 port() const { return m_port; }

    // Opens the listening socket; a failure is logged and leaves the server not listening. Waits for the
    // server's thread, so call it once, right after construction, while that thread serves nothing yet.
    void start();
    // Closes the listening socket, if any, and has every connection that left the transmitter on switch it
    // off after what it sent before; waits for nothing.
    void stop();

    // The text form of the address the listening socket is bound to ("127.0.0.1:1025"), or nothing
    // before start(), after stop() and when the socket could not be made.
    std::optional<QString> listenAddress() const { return m_listenAddress; }

    // Connections accepted and not yet closed.
    qsizetype openSocketCount() const;

    // The thread that serves the connections; it outlives this object while connections are open.
    QThread* serverThread() const { return m_thread; }

private:
    const qint64 m_port;
    QThread* m_thread;
    CommanderServer* m_server;
    std::optional<QString> m_listenAddress;
};

} // namespace qm
