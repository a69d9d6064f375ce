// WSJT-X datagrams through the whole handler of the UDP interface, without a socket: the message reader,
// the instance table, the CQ intake with its worker enrichment, Reply/Replay and QSO hand-over.
//
// An input is one or more datagrams: the bytes before the first magic number are a datagram of their
// own (when there are any), and each magic number starts the next. So a seed of several whole messages
// (a Status, then Decodes) reaches the paths that depend on what came before.

#include "FuzzSupport.h"

#include "WsjtxStandIns.h"

#include "platform/Platform.h"
#include "wsjtx/SenderAddress.h"
#include "wsjtx/WsjtxUDP.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdlib>

using namespace qm;

namespace {

Settings* settings = nullptr;
// Replies and Replays go to this socket of our own, which stands as the sender of every datagram.
QUdpSocket* peer = nullptr;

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
    fuzz::setUp();
    settings = fuzz::linkSettings(fuzz::writeScratch(QStringLiteral("settings.plist"), {}));
    peer = new QUdpSocket;
    if (!peer->bind(QHostAddress::LocalHost, 0))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Platform platform;
    platform.settings = settings;
    fuzz::QuietShell shell;
    auto services = std::make_shared<fuzz::AnsweringServices>();
    WsjtxUDP udp(platform, shell, services);

    const QByteArray sender = SenderAddress::fromEndpoint(QHostAddress::LocalHost, peer->localPort());
    for (const QByteArray& datagram : datagrams(fuzz::bytesOf(data, size))) {
        udp.receiveDatagram(datagram, sender);
        if (udp.cqList().size() > 0)
            udp.reply(udp.cqList().size() - 1);
    }

    // Every worker answer comes back to this thread before the next input starts.
    fuzz::drain(udp.intake());
    udp.waitForLoggedQsos();
    udp.stop();
    while (peer->hasPendingDatagrams())
        peer->receiveDatagram();
    return 0;
}
