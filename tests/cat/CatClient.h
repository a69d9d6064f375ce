#pragma once
// A blocking test peer for the CAT server: a TCP client on 127.0.0.1, usable from any thread.

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

#include <memory>

namespace qm::test {

// A port that was free a moment ago on 127.0.0.1.
quint16 freePort();

// "<command:N>name<parameters:M>parameters", lengths in characters.
QByteArray commandText(const QString& name, const QString& parameters = {});

class CatClient {
public:
    explicit CatClient(quint16 port);
    bool isConnected() const;
    void send(const QByteArray& bytes);
    // Reads until 'size' bytes came or the peer went quiet for a long while; returns what came.
    QByteArray receive(qsizetype size);
    void close();
    // Ends the connection as a peer that vanishes does: the other side reads a reset, not an end of file.
    void reset();

protected:
    // For the benchmark's client, which sets its own socket options and reads bursts.
    QTcpSocket& socket() { return *m_socket; }

private:
    std::unique_ptr<QTcpSocket> m_socket;
};

} // namespace qm::test
