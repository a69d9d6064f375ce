#pragma once
// WSJT-X's UDP messages as this program reads and writes them.
//
// Every number of more than one byte is big-endian. Field types:
//   u8, bool (1 byte, non-zero is true), u32, i32 (two's complement), u64, double (IEEE 754 binary64),
//   utf8     = u32 byte count n, then n bytes of UTF-8 without terminator; n = 0xffffffff is a null text,
//              read as the empty text; this program writes an empty text as n = 0,
//   datetime = u64 Julian day number (2440588 is 1970-01-01), u32 ms since midnight, u8 time specification.
// Header: magic u32 0xadbccbda, schema u32 (2 is understood and written), message type u32.
// Fields after the header, in wire order (whatever a sender appends after them is never read):
//   0 Heartbeat   id
//   1 Status      id, dial frequency Hz (u64), mode, DX call, report, TX mode
//   2 Decode      id, new (bool), time ms since midnight (u32), snr (i32), delta time s (double),
//                 delta frequency Hz (u32), mode, message
//   3 Clear       id
//   4 Reply       id, time (u32), snr (i32), delta time (double), delta frequency (u32), mode, message
//   5 QSO Logged  id, date and time off (datetime), DX call, DX grid, dial frequency Hz (u64), mode,
//                 report sent, report received, TX power, comments, name, date and time on (datetime)
//   6 Close       id
//   7 Replay      id
// This program sends Reply (to answer a station) and Replay (to ask an instance for its decodes again).

#include "WsjtxReader.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace qm {

enum class MessageType : quint32 {
    Heartbeat = 0,
    Status = 1,
    Decode = 2,
    Clear = 3,
    Reply = 4,
    QsoLogged = 5,
    Close = 6,
    Replay = 7,
};

namespace Wsjtx {
inline constexpr quint32 kMagic = 0xadbccbdau;
inline constexpr quint32 kSchema = 2;
inline constexpr quint32 kLastType = static_cast<quint32>(MessageType::Replay);
} // namespace Wsjtx

struct MessageHeader {
    quint32 magic = 0;
    quint32 schema = 0;
    quint32 type = 0;
};

// Heartbeat, Clear, Close and Replay carry only the instance id.
struct IdMessage {
    QString id;
};

struct StatusMessage {
    QString id;
    quint64 dialFrequency = 0;
    QString mode, dxCall, report, txMode;
};

// A Reply repeats the Decode it answers, all but its "new" flag.
struct ReplyMessage {
    QString id;
    quint32 time = 0;
    qint32 snr = 0;
    double deltaTime = 0.0;
    quint32 deltaFrequency = 0;
    QString mode, message;
};

struct DecodeMessage : ReplyMessage {
    bool isNew = false;
};

struct QsoLoggedMessage {
    QString id;
    quint64 julianDay = 0;
    quint32 msSinceMidnight = 0;
    quint8 timeSpec = 0;
    QString dxCall, dxGrid;
    quint64 dialFrequency = 0;
    QString mode, reportSent, reportReceived, txPower, comments, name;
    // The start tells one QSO with a station from a later one.
    quint64 julianDayOn = 0;
    quint32 msOnSinceMidnight = 0;
    quint8 timeSpecOn = 0;
};

// Each reads its message's fields in wire order; missing bytes read as 0 or the empty text.
MessageHeader readHeader(WsjtxReader& reader);
IdMessage readIdMessage(WsjtxReader& reader);
StatusMessage readStatus(WsjtxReader& reader);
DecodeMessage readDecode(WsjtxReader& reader);
ReplyMessage readReply(WsjtxReader& reader);
QsoLoggedMessage readQsoLogged(WsjtxReader& reader);

// The value's bytes, most significant first.
QByteArray bytesFromUInt32(quint32 value);
QByteArray bytesFromInt32(qint32 value);
QByteArray bytesFromDouble(double value);
// UTF-8 byte count (i32), then the bytes; never the null form.
QByteArray bytesFromUtf8(const QString& text);

QByteArray replyDatagram(const ReplyMessage& reply);
QByteArray replayDatagram(const QString& id);

// A Reply that repeats the Decode behind a CQ record, from its "id", "ms_since_midnight", "snr", "dTime",
// "dFreq", "mode" and "message"; a key that is missing or holds another kind of value counts as 0 or empty.
ReplyMessage replyFromRecord(const QVariantMap& record);

} // namespace qm
