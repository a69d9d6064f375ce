// WSJT-X datagrams through the whole handler of the UDP interface, without a socket: the message reader,
// the instance table, the CQ intake with its worker enrichment, Reply/Replay and QSO hand-over.
//
// The handler, its services and the peer are made once; each input starts from a handler that has forgotten
// everything the input before it brought, runs the worker road on its own thread (InlineDispatch.cpp) and
// leaves nothing behind (no task waiting, no QSO on its way), so one input's run is the same whenever it
// comes.
//
// An input is one or more datagrams: the bytes before the first magic number are a datagram of their
// own (when there are any), and each magic number starts the next. So a seed of several whole messages
// (a Status, then Decodes) reaches the paths that depend on what came before.

#include "FuzzSupport.h"

#include "WsjtxStandIns.h"

#include "platform/Dispatch.h"
#include "platform/Platform.h"
#include "wsjtx/SenderAddress.h"
#include "wsjtx/WsjtxUDP.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdlib>

using namespace qm;

namespace {

// Replies and Replays go to this socket of our own, which stands as the sender of every datagram.
QUdpSocket* peer = nullptr;
WsjtxUDP* udp = nullptr;

QList<QByteArray> datagrams(const QByteArray& input)
{
    static const QByteArray magic = QByteArray::fromHex("adbccbda");
    QList<QByteArray> out;
    qsizetype at = input.indexOf(magic);
    if (at != 0)
        out.append(input.left(at < 0 ? input.size() : at));
    while (at >= 0) {
        const qsizetype next = input.indexOf(magic, at + magic.size());
        out.append(input.mid(at, next < 0 ? -1 : next - at));
        at = next;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The detailed lines carry a whole record several times over for each record: at that level they would
    // take most of every input's time. The newest record's description is made once instead (describeNewest).
    fuzz::setUp(LogLevel::Info);
    static Platform platform;
    platform.settings = fuzz::linkSettings(fuzz::writeScratch(QStringLiteral("settings.plist"), {}));
    peer = new QUdpSocket;
    if (!peer->bind(QHostAddress::LocalHost, 0))
        std::abort();
    static fuzz::QuietShell shell;
    udp = new WsjtxUDP(platform, shell, std::make_shared<fuzz::AnsweringServices>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray sender = SenderAddress::fromEndpoint(QHostAddress::LocalHost, peer->localPort());
    for (const QByteArray& datagram : datagrams(fuzz::bytesOf(data, size)))
        udp->receiveDatagram(datagram, sender);
    if (udp->cqList().size() > 0)
        udp->reply(udp->cqList().size() - 1);

    // Every worker answer comes back to this thread, and every QSO reaches the services, before the next
    // input starts.
    fuzz::drain(udp->intake());
    udp->waitForLoggedQsos();
    Dispatch::waitForDone();
    fuzz::describeNewest(udp->cqList());
    udp->forgetHeard();
    while (peer->hasPendingDatagrams())
        peer->receiveDatagram();
    return 0;
}
