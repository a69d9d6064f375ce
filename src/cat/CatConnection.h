#pragma once
// One accepted CAT connection on the CAT server's thread: reads what the peer sends and writes the
// replies, while its commands run on the server's worker threads (CommandRunner), in order, one reply
// per command.

#include "CatCommand.h"

#include <QObject>
#include <QString>

#include <QByteArray>

#include <memory>
#include <mutex>
#include <optional>

class QTcpSocket;

namespace qm {

class CommandRunner;
class WorkerPool;

class CatConnection : public QObject {
    Q_OBJECT
public:
    // Takes the socket over as a child; the commands run on 'workers'.
    CatConnection(QTcpSocket* socket, CommandHandler handler, WorkerPool& workers, QObject* parent);
    ~CatConnection() override;

    const QString& description() const { return m_description; }

    // After what was read before: switches the transmitter off if this connection left it on; 'done' is
    // released once that has happened or was not needed.
    void unkey(const QString& reason, std::shared_ptr<void> done);

Q_SIGNALS:
    // The connection has ended and everything it sent has been carried out; emitted once.
    void closed(qm::CatConnection* connection);
    // The transmit warning after one of its commands changed (nothing: no warning).
    void transmitFault(const std::optional<QString>& fault);

private:
    void catchUp();
    void readAvailable();
    // From a worker: the reply goes out after those handed on before it.
    void queueReply(const QString& reply);
    void writeReplies();
    void endOfStream();
    // Runs 'fn' on this object's thread; the runner never calls after its finished().
    void post(std::function<void()> fn);

    QTcpSocket* m_socket;
    QString m_description;
    std::shared_ptr<CommandRunner> m_runner;
    bool m_ended = false;
    std::mutex m_outgoingMutex;
    QByteArray m_outgoing;
};

} // namespace qm
