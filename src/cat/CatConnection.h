#pragma once
// One accepted CAT connection: reads it block by block, picks the commands out of each block and writes
// one reply per command, in order, before the next command runs. Lives on the CAT server's thread.

#include "CatCommand.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace qm {

class CatConnection : public QObject {
    Q_OBJECT
public:
    // Takes the socket over as a child.
    CatConnection(QTcpSocket* socket, CommandHandler handler, QObject* parent);

    const QString& description() const { return m_description; }

Q_SIGNALS:
    // The connection read end of file or an error and closed; emitted once.
    void closed(qm::CatConnection* connection);

private:
    void catchUp();
    void handleIncomingData();
    void handleBlock(QByteArrayView block);
    void endOfStream();
    void closeConnection();

    QTcpSocket* m_socket;
    CommandHandler m_handler;
    QString m_description;
    bool m_reading = false;
    bool m_endPending = false;
    bool m_closed = false;
};

} // namespace qm
