// wsjtx-sim --port N [--script FILE] [--from-port N]
//
// Plays a script (FILE, or standard input) as one WSJT-X instance would: every datagram goes to 127.0.0.1
// on port N from one socket, so the program under test answers to that socket's port. Datagrams that come
// back are printed on standard output, one line each:
//   replay id=<id>
//   reply id=<id> time=<ms> snr=<dB> dt=<s> df=<Hz> mode=<mode> message=<text>
//   datagram <hex>            (anything else)
//
// Script lines (blank lines and lines starting with # are skipped):
//   id <text>                                   instance id of the following messages (default WSJT-X)
//   heartbeat
//   status <dial Hz> [mode]
//   decode <HHMM> <snr> <dt> <df> <mode> <message...>
//   clear | close | replay
//   qso <call> <grid> <dial Hz> <mode> <sent> <rcvd> <power> <yyyyMMdd> <HHMM> [name...]
//   raw <hex>                                   any bytes
//   wait <ms>                                   wait, printing what arrives meanwhile
// After the script it waits 200 ms more for late answers.

#include "WsjtxMessageBuilder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTextStream>
#include <QUdpSocket>

#include <cstdio>

namespace {

using namespace qm::wsjtxmsg;

QString readText(QDataStream& in)
{
    quint32 length = 0;
    in >> length;
    if (length == 0xffffffffu || in.status() != QDataStream::Ok)
        return QString();
    QByteArray bytes(static_cast<qsizetype>(std::min<quint32>(length, 65536)), '\0');
    bytes.resize(in.readRawData(bytes.data(), static_cast<int>(bytes.size())) < 0 ? 0 : bytes.size());
    return QString::fromUtf8(bytes);
}

QString describe(const QByteArray& datagram)
{
    QDataStream in(datagram);
    in.setByteOrder(QDataStream::BigEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    quint32 magic = 0, schema = 0, type = 0;
    in >> magic >> schema >> type;
    if (magic == kMagic && type == Replay)
        return QStringLiteral("replay id=%1").arg(readText(in));
    if (magic == kMagic && type == Reply) {
        const QString id = readText(in);
        quint32 time = 0, df = 0;
        qint32 snr = 0;
        double dt = 0;
        in >> time >> snr >> dt >> df;
        const QString mode = readText(in);
        const QString message = readText(in);
        return QStringLiteral("reply id=%1 time=%2 snr=%3 dt=%4 df=%5 mode=%6 message=%7")
            .arg(id)
            .arg(time)
            .arg(snr)
            .arg(dt)
            .arg(df)
            .arg(mode, message);
    }
    return QStringLiteral("datagram ") + QString::fromLatin1(datagram.toHex());
}

class Sim {
public:
    Sim(quint16 port)
        : m_port(port)
    {
    }

    bool open(quint16 fromPort)
    {
        if (!m_socket.bind(QHostAddress::LocalHost, fromPort)) {
            std::fprintf(stderr, "wsjtx-sim: can't bind: %s\n", qPrintable(m_socket.errorString()));
            return false;
        }
        return true;
    }

    void waitAndPrint(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_socket.receiveDatagram();
                std::printf("%s\n", qPrintable(describe(d.data())));
                std::fflush(stdout);
            }
            const qint64 left = ms - timer.elapsed();
            if (left <= 0)
                break;
            m_socket.waitForReadyRead(static_cast<int>(left));
        }
    }

    // Returns false on a line it doesn't understand.
    bool run(const QString& line)
    {
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty() || w.first().startsWith(QLatin1Char('#')))
            return true;
        const QString cmd = w.first();
        const auto rest = [&](int from) { return w.mid(from).join(QLatin1Char(' ')); };
        if (cmd == QLatin1String("id") && w.size() >= 2)
            m_id = rest(1);
        else if (cmd == QLatin1String("heartbeat"))
            send(heartbeat(m_id));
        else if (cmd == QLatin1String("status") && w.size() >= 2)
            send(status(m_id, w.at(1).toULongLong(), w.value(2, QStringLiteral("JT65"))));
        else if (cmd == QLatin1String("decode") && w.size() >= 7) {
            DecodeFields f;
            f.id = m_id;
            f.time = static_cast<quint32>((w.at(1).left(2).toUInt() * 3600 + w.at(1).mid(2, 2).toUInt() * 60) * 1000);
            f.snr = w.at(2).toInt();
            f.deltaTime = w.at(3).toDouble();
            f.deltaFrequency = w.at(4).toUInt();
            f.mode = w.at(5);
            f.message = rest(6);
            send(decode(f));
        } else if (cmd == QLatin1String("clear"))
            send(clear(m_id));
        else if (cmd == QLatin1String("close"))
            send(close(m_id));
        else if (cmd == QLatin1String("replay"))
            send(replay(m_id));
        else if (cmd == QLatin1String("qso") && w.size() >= 10) {
            QsoFields f;
            f.id = m_id;
            f.call = w.at(1);
            f.grid = w.at(2);
            f.dialFrequency = w.at(3).toULongLong();
            f.mode = w.at(4);
            f.reportSent = w.at(5);
            f.reportReceived = w.at(6);
            f.txPower = w.at(7);
            f.date = QDate::fromString(w.at(8), QStringLiteral("yyyyMMdd"));
            f.msSinceMidnight
                = static_cast<quint32>((w.at(9).left(2).toUInt() * 3600 + w.at(9).mid(2, 2).toUInt() * 60) * 1000);
            f.name = rest(10);
            send(qsoLogged(f));
        } else if (cmd == QLatin1String("raw") && w.size() >= 2)
            send(fromHex(rest(1).toLatin1()));
        else if (cmd == QLatin1String("wait") && w.size() >= 2)
            waitAndPrint(w.at(1).toInt());
        else
            return false;
        return true;
    }

private:
    void send(const QByteArray& datagram)
    {
        // Only ever to this host.
        m_socket.writeDatagram(datagram, QHostAddress::LocalHost, m_port);
        waitAndPrint(0);
    }

    quint16 m_port;
    QString m_id = QStringLiteral("WSJT-X");
    QUdpSocket m_socket;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays WSJT-X messages to a port on 127.0.0.1."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 to send to."), QStringLiteral("N") });
    parser.addOption(
        { QStringLiteral("from-port"), QStringLiteral("Port to send from (default: any)."), QStringLiteral("N") });
    parser.addOption(
        { QStringLiteral("script"), QStringLiteral("Script file (default: standard input)."), QStringLiteral("FILE") });
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        std::fprintf(stderr, "wsjtx-sim: --port 1..65535 is required\n");
        return 2;
    }
    QFile script;
    if (parser.isSet(QStringLiteral("script"))) {
        script.setFileName(parser.value(QStringLiteral("script")));
        if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "wsjtx-sim: can't open %s\n", qPrintable(script.fileName()));
            return 2;
        }
    } else if (!script.open(stdin, QIODevice::ReadOnly | QIODevice::Text)) {
        return 2;
    }

    Sim sim(static_cast<quint16>(port));
    if (!sim.open(static_cast<quint16>(parser.value(QStringLiteral("from-port")).toUInt())))
        return 1;
    QTextStream in(&script);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNumber;
        if (!sim.run(line)) {
            std::fprintf(stderr, "wsjtx-sim: line %d not understood: %s\n", lineNumber, qPrintable(line));
            return 2;
        }
    }
    sim.waitAndPrint(200);
    return 0;
}
