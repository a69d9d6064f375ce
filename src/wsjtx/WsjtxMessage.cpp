#include "WsjtxMessage.h"

#include <bit>

namespace qm {

MessageHeader readHeader(WsjtxReader& reader)
{
    MessageHeader header;
    header.magic = reader.readUInt32();
    header.schema = reader.readUInt32();
    header.type = reader.readUInt32();
    return header;
}

IdMessage readIdMessage(WsjtxReader& reader)
{
    return IdMessage { reader.readUtf8() };
}

StatusMessage readStatus(WsjtxReader& reader)
{
    StatusMessage m;
    m.id = reader.readUtf8();
    m.dialFrequency = reader.readUInt64();
    m.mode = reader.readUtf8();
    m.dxCall = reader.readUtf8();
    m.report = reader.readUtf8();
    m.txMode = reader.readUtf8();
    return m;
}

DecodeMessage readDecode(WsjtxReader& reader)
{
    DecodeMessage m;
    m.id = reader.readUtf8();
    m.isNew = reader.readBool();
    m.time = reader.readUInt32();
    m.snr = reader.readInt32();
    m.deltaTime = reader.readFloat();
    m.deltaFrequency = reader.readUInt32();
    m.mode = reader.readUtf8();
    m.message = reader.readUtf8();
    return m;
}

ReplyMessage readReply(WsjtxReader& reader)
{
    ReplyMessage m;
    m.id = reader.readUtf8();
    m.time = reader.readUInt32();
    m.snr = reader.readInt32();
    m.deltaTime = reader.readFloat();
    m.deltaFrequency = reader.readUInt32();
    m.mode = reader.readUtf8();
    m.message = reader.readUtf8();
    return m;
}

QsoLoggedMessage readQsoLogged(WsjtxReader& reader)
{
    QsoLoggedMessage m;
    m.id = reader.readUtf8();
    m.julianDay = reader.readUInt64();
    m.msSinceMidnight = reader.readUInt32();
    m.timeSpec = reader.readUInt8();
    m.dxCall = reader.readUtf8();
    m.dxGrid = reader.readUtf8();
    m.dialFrequency = reader.readUInt64();
    m.mode = reader.readUtf8();
    m.reportSent = reader.readUtf8();
    m.reportReceived = reader.readUtf8();
    m.txPower = reader.readUtf8();
    m.comments = reader.readUtf8();
    m.name = reader.readUtf8();
    return m;
}

namespace {

QByteArray bigEndian(quint64 value, int width)
{
    QByteArray bytes(width, Qt::Uninitialized);
    for (int i = width - 1; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
    return bytes;
}

QByteArray header(MessageType type)
{
    return bytesFromUInt32(Wsjtx::kMagic) + bytesFromUInt32(Wsjtx::kSchema)
        + bytesFromUInt32(static_cast<quint32>(type));
}

// Numbers in a record may arrive as any integer kind; text, Boolean and the rest count as absent.
bool isInteger(const QVariant& v)
{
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

QByteArray bytesFromUInt32(quint32 value)
{
    return bigEndian(value, 4);
}

QByteArray bytesFromInt32(qint32 value)
{
    return bigEndian(static_cast<quint32>(value), 4);
}

QByteArray bytesFromDouble(double value)
{
    return bigEndian(std::bit_cast<quint64>(value), 8);
}

QByteArray bytesFromUtf8(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return bytesFromInt32(static_cast<qint32>(utf8.size())) + utf8;
}

QByteArray replyDatagram(const ReplyMessage& reply)
{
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
