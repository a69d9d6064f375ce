/*
 * Reads datagram fields into message structs and builds the Reply and Replay datagrams. Reading
 * advances one shared WsjtxReader, so readHeader has to run before the function for the body.
 * Writing puts the pieces from the bytesFrom functions behind a common header, numbers big-endian.
 * replyFromRecord turns a stored record into the struct that replyDatagram writes.
 */
#include "WsjtxMessage.h"

#include <bit>
#include <type_traits>

namespace qm {

namespace {

// A field is read as the wire type of the member it fills: a QString is a utf8 field, a double a binary64.
template <typename Field> void readField(WsjtxReader& reader, Field& field)
{
    // The member's type alone sets what is consumed: widening a quint32 member to quint64 would
    // take 8 bytes instead of 4 and shift each field after it.
    if constexpr (std::is_same_v<Field, QString>)
        field = reader.readUtf8();
    else if constexpr (std::is_same_v<Field, bool>)
        field = reader.readBool();
    else if constexpr (std::is_same_v<Field, quint8>)
        field = reader.readUInt8();
    else if constexpr (std::is_same_v<Field, qint32>)
        field = reader.readInt32();
    else if constexpr (std::is_same_v<Field, quint32>)
        field = reader.readUInt32();
    else if constexpr (std::is_same_v<Field, quint64>)
        field = reader.readUInt64();
    else {
        // The condition depends on Field, so the build stops only when a member of an unsupported
        // type is really read.
        static_assert(std::is_same_v<Field, double>, "a member type with no wire type");
        field = reader.readFloat();
    }
}

// The fields in wire order.
template <typename... Field> void readFields(WsjtxReader& reader, Field&... fields)
{
    (readField(reader, fields), ...);
}

QByteArray bigEndian(quint64 value, int width)
{
    QByteArray bytes(width, Qt::Uninitialized);
    // Filled from the last byte forwards, lowest bits first: 258 in width 4 becomes 00 00 01 02.
    // Bits beyond the width are dropped.
    for (int i = width - 1; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
    return bytes;
}

QByteArray header(MessageType type)
{
    // Three 4-byte numbers, in the order in which readHeader takes them.
    return bytesFromUInt32(Wsjtx::kMagic) + bytesFromUInt32(Wsjtx::kSchema)
        + bytesFromUInt32(static_cast<quint32>(type));
}

// Numbers in a record may arrive as any integer kind; text, Boolean and the rest count as absent.
bool isInteger(const QVariant& v)
{
    // The stored type is tested because QVariant would otherwise convert text such as "12" to a
    // number.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

qint64 integerOf(const QVariantMap& record, const QString& key)
{
    const QVariant v = record.value(key);
    return isInteger(v) ? v.toLongLong() : 0;
}

double doubleOf(const QVariantMap& record, const QString& key)
{
    const QVariant v = record.value(key);
    // A whole number stored as an integer is accepted as well, so 1 reads as 1.0, while the text
    // "1.0" gives 0.0.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return v.toDouble();
    return isInteger(v) ? v.toDouble() : 0.0;
}

QString textOf(const QVariantMap& record, const QString& key)
{
    const QVariant v = record.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

} // namespace

MessageHeader readHeader(WsjtxReader& reader)
{
    MessageHeader m;
    readFields(reader, m.magic, m.schema, m.type);
    return m;
}

IdMessage readIdMessage(WsjtxReader& reader)
{
    IdMessage m;
    readFields(reader, m.id);
    return m;
}

StatusMessage readStatus(WsjtxReader& reader)
{
    StatusMessage m;
    // Reading ends at txMode; whatever follows in the datagram stays unread in the reader.
    readFields(reader, m.id, m.dialFrequency, m.mode, m.dxCall, m.report, m.txMode);
    return m;
}

DecodeMessage readDecode(WsjtxReader& reader)
{
    DecodeMessage m;
    readFields(reader, m.id, m.isNew, m.time, m.snr, m.deltaTime, m.deltaFrequency, m.mode, m.message);
    return m;
}

ReplyMessage readReply(WsjtxReader& reader)
{
    ReplyMessage m;
    readFields(reader, m.id, m.time, m.snr, m.deltaTime, m.deltaFrequency, m.mode, m.message);
    return m;
}

QsoLoggedMessage readQsoLogged(WsjtxReader& reader)
{
    QsoLoggedMessage m;
    // The arguments are read from left to right, so their order is the wire order. Swapping two
    // members of the same type would still compile and exchange their values.
    readFields(reader, m.id, m.julianDay, m.msSinceMidnight, m.timeSpec, m.dxCall, m.dxGrid, m.dialFrequency, m.mode,
        m.reportSent, m.reportReceived, m.txPower, m.comments, m.name, m.julianDayOn, m.msOnSinceMidnight,
        m.timeSpecOn);
    return m;
}

QByteArray bytesFromUInt32(quint32 value)
{
    return bigEndian(value, 4);
}

QByteArray bytesFromInt32(qint32 value)
{
    // Negative values go out in two's complement: -10 becomes ff ff ff f6.
    return bigEndian(static_cast<quint32>(value), 4);
}

QByteArray bytesFromDouble(double value)
{
    // The bit pattern is sent, not a converted number: 1.0 becomes 3f f0 followed by six zero
    // bytes.
    return bigEndian(std::bit_cast<quint64>(value), 8);
}

QByteArray bytesFromUtf8(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length counts UTF-8 bytes, not characters: "FT8" has length 3, but a single "é" has
    // length 2. Null text is written like empty text, with length 0.
    return bytesFromInt32(static_cast<qint32>(utf8.size())) + utf8;
}

QByteArray replyDatagram(const ReplyMessage& reply)
{
    // The body has the field order of readReply; the two have to change together.
    return header(MessageType::Reply) + bytesFromUtf8(reply.id) + bytesFromUInt32(reply.time)
        + bytesFromInt32(reply.snr) + bytesFromDouble(reply.deltaTime) + bytesFromUInt32(reply.deltaFrequency)
        + bytesFromUtf8(reply.mode) + bytesFromUtf8(reply.message);
}

QByteArray replayDatagram(const QString& id)
{
    return header(MessageType::Replay) + bytesFromUtf8(id);
}

ReplyMessage replyFromRecord(const QVariantMap& record)
{
    ReplyMessage reply;
    // A key that is absent or holds the wrong type gives empty text or zero, so a reply comes back
    // even from an empty record; the caller is not told what was lacking.
    reply.id = textOf(record, QStringLiteral("id"));
    // The handler stored these from fields of the same widths; wrapping only matters for foreign values.
    reply.time = static_cast<quint32>(integerOf(record, QStringLiteral("ms_since_midnight")));
    reply.snr = static_cast<qint32>(integerOf(record, QStringLiteral("snr")));
    reply.deltaTime = doubleOf(record, QStringLiteral("dTime"));
    reply.deltaFrequency = static_cast<quint32>(integerOf(record, QStringLiteral("dFreq")));
    reply.mode = textOf(record, QStringLiteral("mode"));
    reply.message = textOf(record, QStringLiteral("message"));
    return reply;
}

} // namespace qm
