// WSJT-X datagrams through the whole handler of the UDP interface, without a socket: the message reader,
// the instance table, the CQ intake with its worker enrichment, Reply/Replay and QSO hand-over.
//
// An input is one or more datagrams: the bytes before the first magic number are a datagram of their
// own (when there are any), and each magic number starts the next. So a seed of several whole messages
// (a Status, then Decodes) reaches the paths that depend on what came before.

#include "FuzzSupport.h"

#include "platform/Platform.h"
#include "platform/Settings.h"
#include "wsjtx/AppShell.h"
#include "wsjtx/SenderAddress.h"
#include "wsjtx/StationServices.h"
#include "wsjtx/WsjtxUDP.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdlib>
#include <memory>

using namespace qm;

namespace {

class QuietShell final : public AppShell {
public:
    void setWsjtxInfo(const std::optional<QString>&) override {}
    void reloadTable() override {}
    void scrollToLastRow() override {}
    bool isMainWindowKey() const override { return false; }
    void sendNotificationForCQ(const QVariantMap&, const QStringList&) override {}
    void sendNotification(const QString&, const QString&) override {}
    std::shared_ptr<Logger> logger() const override { return nullptr; }
};

// Answers with a full set of keys so every merge path of the intake runs.
class AnsweringServices final : public StationServices {
public:
    QVariantMap dxccData(const QString& call) const override
    {
        return {{QStringLiteral("Entity"), call.isEmpty() ? QString() : QStringLiteral("United States")},
                {QStringLiteral("DXCC"), 291},
                {QStringLiteral("CQ"), 5},
                {QStringLiteral("ITU"), 8},
                {QStringLiteral("ExactCallsign"), call.size() % 2 == 0}};
    }
    QVariantMap status(const QVariantMap& record) const override
    {
        return {{QStringLiteral("CallWorked"), record.size() % 2 == 0}, {QStringLiteral("EntityConfirmed"), true}};
    }
    std::optional<QVariantMap> callBookLookup(const QString& call) const override
    {
        if (call.size() % 3 == 0)
            return std::nullopt;
        return QVariantMap{{QStringLiteral("Name"), QStringLiteral("Ann")},
                           {QStringLiteral("Grid"), call.left(4)},
                           {QStringLiteral("State"), QStringLiteral("MA")}};
    }
    std::optional<QString> distance(const QString& from, const QString& to) const override
    {
        return from.size() == 4 && to.size() == 4 ? std::optional<QString>(QStringLiteral("100 km")) : std::nullopt;
    }
    std::optional<QString> bearing(const QString& from, const QString& to) const override
    {
        return from.size() == 4 && to.size() == 4 ? std::optional<QString>(QStringLiteral("42°")) : std::nullopt;
    }
    void logQSO(const QVariantMap&) const override {}
};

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
    settings = new Settings(fuzz::writeScratch(QStringLiteral("settings.plist"), {}));
    settings->set(QStringLiteral("WSJTX port"), -1); // no socket: datagrams are handed in directly
    settings->set(QStringLiteral("Log QSOs"), true);
    settings->set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    settings->set(QStringLiteral("Grid"), QStringLiteral("FN42"));
    settings->set(QStringLiteral("Notification for own call"), true);
    peer = new QUdpSocket;
    if (!peer->bind(QHostAddress::LocalHost, 0))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Platform platform;
    platform.settings = settings;
    QuietShell shell;
    auto services = std::make_shared<AnsweringServices>();
    WsjtxUDP udp(platform, shell, services);

    const QByteArray sender = SenderAddress::fromEndpoint(QHostAddress::LocalHost, peer->localPort());
    for (const QByteArray& datagram : datagrams(fuzz::bytesOf(data, size))) {
        udp.receiveDatagram(datagram, sender);
        if (udp.cqList().size() > 0)
            udp.reply(udp.cqList().size() - 1);
    }

    // Every worker answer comes back to this thread before the next input starts.
    QElapsedTimer waited;
    waited.start();
    while (udp.intake().tasksInFlight() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (waited.elapsed() > 8000)
            std::abort(); // a worker that never answers is a hang
    }
    QCoreApplication::processEvents();
    udp.waitForLoggedQsos();
    udp.stop();
    while (peer->hasPendingDatagrams())
        peer->receiveDatagram();
    return 0;
}
