#pragma once
// The WSJT-X interface that receives WSJT-X's UDP messages: it binds "WSJTX port" where "WSJTX address"
// says (ListenAddress: the loopback address unless the operator names another; for a multicast group every
// local address, with the group joined on the loopback interface and every interface that can multicast),
// with address sharing (several programs may listen to one group), and handles the datagrams on the GUI
// thread in bounded batches. WSJT-X on this computer may send each message through several interfaces:
// its copies come from one sender (SenderIdentity) and are taken once (DatagramCopies), and a QSO is handed
// to the logging program once however often it is reported (QsoRepeats). It owns the table of WSJT-X
// instances heard so far with their bands, the decodes a Replay brought ahead of an instance's Status
// (ReplayHold), the CQ intake with its list, and the services of this run. Until an instance's Status
// names its band, the status line says where it listens or why it can't. While it listens it follows the
// system's interfaces and addresses (NetworkChanges): the group is joined on new interfaces and left on those
// gone, and a new address of this computer is this computer's. A stopped object is never started again: the
// selector makes a new one.

#include "DatagramCopies.h"
#include "GroupMembership.h"
#include "ListenAddress.h"
#include "SenderIdentity.h"
#include "WsjtxInterface.h"
#include "platform/Dispatch.h"
#include "platform/NetworkChanges.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUdpSocket>

#include <memory>
#include <optional>

namespace qm {

class AppShell;
struct DecodeMessage;
class ReplayHold;
class StationServices;

class WsjtxUDP : public WsjtxInterface {
    Q_OBJECT

public:
    // Datagrams handled before the GUI thread goes back to its event loop.
    static constexpr int kDatagramsPerBatch = 64;
    // No UDP datagram is larger.
    static constexpr qint64 kLargestDatagram = 65536;
    // Room for thousands of datagrams: several instances' decodes of one period arrive within milliseconds.
    static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

    // Reads "WSJTX address" and "WSJTX port", then binds where the address says (ListenAddress), joins a
    // group (GroupMembership) and begins receiving; each step that fails is logged, and the status line says
    // where it listens or why not. A port outside 0..65535 leaves the socket unbound, and says so.
    WsjtxUDP(const Platform& platform, AppShell& shell, std::shared_ptr<const StationServices> services,
        std::shared_ptr<QsoRepeats> qsoRepeats = nullptr, QObject* parent = nullptr);
    ~WsjtxUDP() override;

    // Stops receiving, leaves the group on every interface joined, closes the socket, forgets the instances
    // and clears the status line; the CQ list stays. Worker answers that arrive later are dropped.
    void stop() override;

    // Answers the station of the CQ record at 'row' with a Reply to the WSJT-X instance that decoded it.
    void reply(qint64 row) override;
    // Asks the instance 'id' at 'address' (socket-address bytes) to send its decodes again.
    void replay(const QString& id, const QByteArray& address);

    // Handles one datagram from 'address' (socket-address bytes of the sender).
    void receiveDatagram(const QByteArray& datagram, const QByteArray& address);
    // Forgets all that was heard, as a new object starts: the instances, the decodes held for them, the last
    // datagrams and the QSOs handed on in this run, and the CQ list with it (workers' answers on their way are
    // dropped). The socket, the services and the QSO queue stay, so a caller that feeds datagrams of its own (the
    // fuzzer) starts each run afresh without a new socket and thread.
    void forgetHeard();

    // Sets the shell's status text from the number of instances that have sent a Status message; with none,
    // where the interface listens ("Listening for WSJT-X on port N") or why it can't.
    void wsjtxInfo();
    // Removes the CQ records of instance 'id' that came from the sender 'client' (SenderIdentity: the same
    // address and port, or for this computer any of its addresses with the same port).
    void removeCQsFromClient(const QString& id, const QByteArray& client);

    // Instance key (sender's host text, "_", instance id) to the band of its last Status message.
    const QHash<QString, QString>& band() const { return m_band; }
    const std::optional<QString>& listenAddr() const { return m_listenAddr; }
    const std::optional<quint16>& listenPort() const { return m_listenPort; }
    // The address the socket is bound to, or to be bound to, for "WSJTX address".
    const ListenAddress& listenAt() const { return m_listenAt; }
    // The port the socket is bound to (the system picks one for "WSJTX port" 0); 0 when unbound.
    quint16 boundPort() const { return m_socket.localPort(); }
    // The names of the interfaces on which the group is joined now.
    QStringList joinedInterfaces() const { return m_membership.joined(); }
    // Returns when every QSO handed on so far has been given to the logging program.
    void waitForLoggedQsos() { m_qsoQueue->waitForDone(); }

private:
    void startReceiving();
    void joinGroup();
    void leaveGroup();
    // Follows the system's interfaces and addresses from now on; called before they are read for the start.
    void watchNetwork();
    void followNetwork();
    void followGroup();
    void readPendingDatagrams();
    void send(const QByteArray& datagram, const QByteArray& address);
    // A decode of a registered instance on 'band': the CQ intake and the own-call check.
    void takeDecode(const DecodeMessage& decode, const QByteArray& address, const QString& band);

    std::optional<QString> m_listenAddr;
    std::optional<quint16> m_listenPort;
    ListenAddress m_listenAt;
    // The status line while no instance has sent a Status.
    std::optional<QString> m_listening;
    QHash<QString, QString> m_band;
    std::unique_ptr<ReplayHold> m_replayHold;
    SenderIdentity m_senders;
    DatagramCopies m_copies;
    GroupMembership m_membership;
    QUdpSocket m_socket;
    // While the socket is bound.
    std::unique_ptr<NetworkChanges> m_networkChanges;
    bool m_stopped = false;
    // QSOs reach the logging program one at a time, in arrival order, without the GUI thread waiting;
    // on destruction the queue finishes the QSOs already handed on from a worker.
    std::shared_ptr<SerialQueue> m_qsoQueue = std::make_shared<SerialQueue>();
};

} // namespace qm
