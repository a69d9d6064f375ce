#pragma once
// Which datagrams come from one sender. WSJT-X on this computer that sends through several interfaces (the
// loopback interface and the network card, say) sends every message once from each interface's address,
// from one port: that is one sender, one instance. So every address of this computer stands for 127.0.0.1,
// with the port as sent. Senders on other computers are told apart by address and port as they arrive.

#include <QByteArray>
#include <QHostAddress>
#include <QList>

namespace qm {

class SenderIdentity {
public:
    // Only the loopback addresses are this computer's.
    SenderIdentity() = default;
    // 'own': this computer's addresses besides the loopback ones.
    explicit SenderIdentity(QList<QHostAddress> own);
    // With the addresses the system gives this computer's interfaces now.
    static SenderIdentity ofThisComputer();

    // The sender's socket-address bytes as the identity of the sender: for an address of this computer,
    // those of 127.0.0.1 with the same port; anything else (bytes that are no socket address included) as
    // it stands.
    QByteArray of(const QByteArray& sender) const;

private:
    bool isOwn(QHostAddress address) const;

    QList<QHostAddress> m_own;
};

} // namespace qm
