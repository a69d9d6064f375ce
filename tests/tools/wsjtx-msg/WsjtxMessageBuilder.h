#pragma once
// WSJT-X datagrams as WSJT-X writes them, for tests and the wsjtx-sim tool. A MessageWriter appends raw
// fields after a header of any magic, schema and type, so tests can also build what WSJT-X never sends.

#include <QByteArray>
#include <QDataStream>
#include <QDate>
#include <QIODevice>
#include <QString>

namespace qm::wsjtxmsg {

inline constexpr quint32 kMagic = 0xadbccbdau;

enum Type : quint32 {
    Heartbeat = 0,
    Status = 1,
    Decode = 2,
    Clear = 3,
    Reply = 4,
    QsoLogged = 5,
    Close = 6,
    Replay = 7
};

class MessageWriter {
public:
    explicit MessageWriter(quint32 type, quint32 schema = 2, quint32 magic = kMagic);

    MessageWriter& u8(quint8 v);
    MessageWriter& boolean(bool v);
    MessageWriter& u32(quint32 v);
    MessageWriter& i32(qint32 v);
    MessageWriter& u64(quint64 v);
    MessageWriter& f64(double v);
    MessageWriter& utf8(const QString& text); // length 0 for the empty text
    MessageWriter& nullText(); // length 0xffffffff
    MessageWriter& raw(const QByteArray& bytes);

    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    QDataStream m_out;
};

struct DecodeFields {
    QString id = QStringLiteral("WSJT-X");
    bool isNew = true;
    quint32 time = 45240000; // 12:34
    qint32 snr = -10;
    double deltaTime = 0.2;
    quint32 deltaFrequency = 700;
    QString mode = QStringLiteral("#");
    QString message;
};

struct QsoFields {
    QString id = QStringLiteral("WSJT-X");
    QDate date = QDate(2015, 1, 1);
    quint32 msSinceMidnight = 45296000; // 12:34:56
    QString call = QStringLiteral("K1ABC");
    QString grid = QStringLiteral("FN42");
    quint64 dialFrequency = 14076000;
    QString mode = QStringLiteral("JT65");
    QString reportSent = QStringLiteral("-13");
    QString reportReceived = QStringLiteral("-11");
    QString txPower = QStringLiteral("5");
    QString comments;
    QString name;
};

// WSJT-X's own messages, with the trailing fields WSJT-X 2.6.1 appends (this program ignores them).
QByteArray heartbeat(const QString& id = QStringLiteral("WSJT-X"));
QByteArray status(const QString& id, quint64 dialFrequency, const QString& mode = QStringLiteral("JT65"));
QByteArray decode(const DecodeFields& fields);
QByteArray decode(const QString& id, const QString& message);
QByteArray clear(const QString& id = QStringLiteral("WSJT-X"));
QByteArray close(const QString& id = QStringLiteral("WSJT-X"));
QByteArray replay(const QString& id = QStringLiteral("WSJT-X"));
QByteArray reply(const DecodeFields& fields); // the fields of a Decode, without its "new" flag
QByteArray qsoLogged(const QsoFields& fields);

// Bytes from a line of hex digits (the fixture format).
QByteArray fromHex(const QByteArray& hex);

} // namespace qm::wsjtxmsg
