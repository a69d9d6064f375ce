#pragma once
// The commands of one CAT connection, carried out on the CAT server's worker threads, so that the thread
// that accepts and reads connections never waits for the logging program: while one connection's script
// hangs, the others and new ones are served.
//
// What the connection reads is queued here. A worker takes everything queued so far as one block and
// carries out its commands one after another, in order, handing each reply on before the next command
// runs; one connection's commands never run at the same time.
//
// A command that the end of a block cut short waits for the rest when more was read while the block was
// handled (the peer sent it in one go); when nothing more had come by the time the block's last reply was
// handed on, it is taken as it came, since the peer may have split it and waited for that reply.
//
// The transmitter is never left keyed by a connection that goes: when it ends (for any reason) after a
// CmdTX with no CmdRX since, CmdRX is carried out once more, with a log line saying why; the server asks
// for the same when it stops.

#include "CatCommand.h"
#include "FieldParser.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "platform/WorkerPool.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qm {

class CommandRunner : public std::enable_shared_from_this<CommandRunner> {
public:
    // Called on a worker thread; each only hands its value on to the connection's own thread. None is
    // called after finished().
    struct Outputs {
        std::function<void(const QString& reply)> reply;
        std::function<void(const std::optional<QString>& transmitFault)> transmitFault;
        // The queue has room again after acceptsInput() said no.
        std::function<void()> resumeReading;
        // end() has been carried out.
        std::function<void()> finished;
    };

    // 'description' names the connection in log lines; 'socket' is its descriptor, asked only whether
    // input has arrived.
    CommandRunner(WorkerPool& workers, CommandHandler handler, QString description, qintptr socket, Outputs outputs);

    // The rest is called on the connection's own thread.

    // Whether to read now; no while the queue holds as much as it should (the peer then waits, as TCP
    // makes it), until resumeReading().
    bool acceptsInput();
    // Queues what was read.
    void append(QByteArray bytes);
    // After what was queued before: switches the transmitter off if this connection left it on. 'done' is
    // released once that has happened or was not needed.
    void unkey(QString reason, std::shared_ptr<void> done);
    // Nothing more will be read: what was queued is still carried out, then the transmitter is switched
    // off if this connection left it on, then finished().
    void end(QString reason);

private:
    struct Item {
        enum class Kind { Bytes, Unkey, End } kind = Kind::Bytes;
        QByteArray bytes;
        QString reason;
        std::shared_ptr<void> done;
    };

    void enqueue(Item item);
    void run();
    // One block of what the connection read: its commands carried out in order, a reply each.
    void handleIncomingData(const QByteArray& bytes);
    void handlePiece(const QString& text);
    void handleFields(const QString& text, const QList<CommanderField>& fields);
    bool inputWaiting();
    void unkeyIfKeyed(const QString& reason);
    void carryOut(const CatCommand& command);

    WorkerPool& m_workers;
    const CommandHandler m_handler;
    const QString m_description;
    const qintptr m_socket;
    const Outputs m_outputs;

    std::mutex m_mutex;
    std::deque<Item> m_queue;
    qsizetype m_queuedBytes = 0;
    // Reading paused because the queue was full; the socket holds more.
    bool m_readingPaused = false;
    bool m_running = false;
    bool m_ended = false;

    // Worker side: touched by one worker at a time.
    QString m_carried;
    bool m_keyed = false;
    std::optional<QString> m_faultShown;
    bool m_replyHandedOn = false;
    bool m_inputWaitingAtReply = false;
    bool m_finished = false;
};

} // namespace qm
