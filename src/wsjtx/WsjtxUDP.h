#pragma once
// The WSJT-X interface that receives WSJT-X's UDP messages: it binds "WSJTX port" on IPv4 with address
// sharing (several programs may listen to one multicast group), joins the "WSJTX address" group on the
// loopback interface (where WSJT-X sends multicast by default) and handles every datagram on the GUI
// thread. It owns the table of WSJT-X instances heard so far with their bands, the decodes a Replay brought
// ahead of an instance's Status (ReplayHold), the CQ intake with its list, and the services of this run. A
// stopped object is never started again: the selector makes a new one.

#include "CqIntake.h"
#include "platform/Dispatch.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <memory>
#include <optional>

namespace qm {

class AppShell;
struct DecodeMessage;
class ReplayHold;
class StationServices;

class WsjtxUDP : public QObject {
    Q_OBJECT

public:
    // Reads "WSJTX address" and "WSJTX port", then binds, joins and begins receiving; each step that fails
    // is logged and the next is still tried. A port outside 0..65535 leaves the socket unbound, silently.
    WsjtxUDP(const Platform& platform, AppShell& shell, std::shared_ptr<const StationServices> services,
        QObject* parent = nullptr);
    ~WsjtxUDP() override;

    // Stops receiving, leaves the group, closes the socket and forgets the instances; the CQ list stays.
    // Worker answers that arrive later are dropped.
    void stop();

    // Answers the station of the CQ record at 'row' with a Reply to the WSJT-X instance that decoded it.
    void reply(qint64 row);
    // Asks the instance 'id' at 'address' (socket-address bytes) to send its decodes again.
    void replay(const QString& id, const QByteArray& address);

    // Handles one datagram from 'address' (socket-address bytes of the sender).
    void receiveDatagram(const QByteArray& datagram, const QByteArray& address);

    // Sets the shell's status text from the number of instances that have sent a Status message.
    void wsjtxInfo();
    // Removes the CQ records of instance 'id' that came from exactly the sender 'client'.
    void removeCQsFromClient(const QString& id, const QByteArray& client);

    const CqList& cqList() const { return m_intake->cqList(); }
    CqIntake& intake() { return *m_intake; }
    // Instance key (sender's host text, "_", instance id) to the band of its last Status message.
    const QHash<QString, QString>& band() const { return m_band; }
    const std::optional<QString>& listenAddr() const { return m_listenAddr; }
    const std::optional<quint16>& listenPort() const { return m_listenPort; }
    // The port the socket is bound to (the system picks one for "WSJTX port" 0); 0 when unbound.
    quint16 boundPort() const { return m_socket.localPort(); }
    // Returns when every QSO handed on so far has been given to the logging program.
    void waitForLoggedQsos() { m_qsoQueue->waitForDone(); }

    WsjtxUDP(const WsjtxUDP&) = delete;
    WsjtxUDP& operator=(const WsjtxUDP&) = delete;

private:
    void startReceiving();
    void readPendingDatagrams();
    void send(const QByteArray& datagram, const QByteArray& address);
    // A decode of a registered instance on 'band': the CQ intake and the own-call check.
    void takeDecode(const DecodeMessage& decode, const QByteArray& address, const QString& band);

    Platform m_platform;
    AppShell& m_shell;
    std::shared_ptr<const StationServices> m_services;
    std::optional<QString> m_listenAddr;
    std::optional<quint16> m_listenPort;
    QHash<QString, QString> m_band;
    std::unique_ptr<ReplayHold> m_replayHold;
    std::shared_ptr<CqIntake> m_intake;
    QUdpSocket m_socket;
    bool m_stopped = false;
    // QSOs reach the logging program one at a time, in arrival order, without the GUI thread waiting;
    // on destruction the queue finishes the QSOs already handed on from a worker.
    std::shared_ptr<SerialQueue> m_qsoQueue = std::make_shared<SerialQueue>();
};

} // namespace qm
