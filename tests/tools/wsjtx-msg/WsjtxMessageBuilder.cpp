/*
 * Builds WSJT-X datagrams in memory: a MessageWriter lays down a header, then appends one field
 * for each call chained on it. The fields carry no names or tags, so the order of the calls is the
 * format, and swapping two of them shifts what a receiver reads. The message functions chain on a
 * temporary writer and end with bytes(), which returns the array by value, so the result outlives
 * the writer.
 */
#include "WsjtxMessageBuilder.h"

namespace qm::wsjtxmsg {

// m_bytes is declared before m_out, so it exists when the stream opens on it; keep that order. The
// header goes out as magic, schema, type, the reverse of the parameters.
MessageWriter::MessageWriter(quint32 type, quint32 schema, quint32 magic)
    : m_out(&m_bytes, QIODevice::WriteOnly)
{
    m_out.setByteOrder(QDataStream::BigEndian);
    m_out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    m_out << magic << schema << type;
}

MessageWriter& MessageWriter::u8(quint8 v)
{
    m_out << v;
    return *this;
}

MessageWriter& MessageWriter::boolean(bool v)
{
    m_out << v;
    return *this;
}

MessageWriter& MessageWriter::u32(quint32 v)
{
    m_out << v;
    return *this;
}

MessageWriter& MessageWriter::i32(qint32 v)
{
    m_out << v;
    return *this;
}

MessageWriter& MessageWriter::u64(quint64 v)
{
    m_out << v;
    return *this;
}

MessageWriter& MessageWriter::f64(double v)
{
    m_out << v;
    return *this;
}

// The length counts bytes, not characters: "é" gives 2. Streaming the QByteArray itself would
// write a null text as 0xffffffff; here null and empty both give 0.
MessageWriter& MessageWriter::utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    m_out << static_cast<quint32>(bytes.size());
    m_out.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
    return *this;
}

MessageWriter& MessageWriter::nullText()
{
    m_out << quint32(0xffffffffu);
    return *this;
}

MessageWriter& MessageWriter::raw(const QByteArray& bytes)
{
    m_out.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
    return *this;
}

QByteArray heartbeat(const QString& id)
{
    return MessageWriter(Heartbeat).utf8(id).u32(3).utf8(QStringLiteral("2.6.1")).utf8(QString()).bytes();
}

QByteArray status(const QString& id, quint64 dialFrequency, const QString& mode)
{
    return MessageWriter(Status)
        .utf8(id)
        .u64(dialFrequency)
        .utf8(mode)
        .nullText()
        .utf8(QStringLiteral("-15"))
        .utf8(mode)
        .boolean(false)
        .boolean(false)
        .boolean(false)
        .u32(1500)
        .u32(1500)
        .utf8(QStringLiteral("W9XYZ"))
        .utf8(QStringLiteral("EN52"))
        .nullText()
        .boolean(false)
        .nullText()
        .boolean(false)
        .u8(0)
        .bytes();
}

QByteArray decode(const DecodeFields& f)
{
    return MessageWriter(Decode)
        .utf8(f.id)
        .boolean(f.isNew)
        .u32(f.time)
        .i32(f.snr)
        .f64(f.deltaTime)
        .u32(f.deltaFrequency)
        .utf8(f.mode)
        .utf8(f.message)
        .boolean(false)
        .boolean(false)
        .bytes();
}

QByteArray decode(const QString& id, const QString& message)
{
    DecodeFields fields;
    fields.id = id;
    fields.message = message;
    return decode(fields);
}

QByteArray clear(const QString& id)
{
    return MessageWriter(Clear).utf8(id).u8(0).bytes();
}

QByteArray close(const QString& id)
{
    return MessageWriter(Close).utf8(id).bytes();
}

QByteArray replay(const QString& id)
{
    return MessageWriter(Replay).utf8(id).bytes();
}

// Keep the order in step with decode(): the same fields, less the flag after the id and the two
// closing booleans.
QByteArray reply(const DecodeFields& f)
{
    return MessageWriter(Reply)
        .utf8(f.id)
        .u32(f.time)
        .i32(f.snr)
        .f64(f.deltaTime)
        .u32(f.deltaFrequency)
        .utf8(f.mode)
        .utf8(f.message)
        .bytes();
}

// A date and time takes three fields: the Julian day in 64 bits (2015-01-01 is 2457024), the
// milliseconds since midnight and one byte. Both times come from the same date and
// msSinceMidnight, so the QSO starts and ends at once.
QByteArray qsoLogged(const QsoFields& f)
{
    return MessageWriter(QsoLogged)
        .utf8(f.id)
        .u64(static_cast<quint64>(f.date.toJulianDay()))
        .u32(f.msSinceMidnight)
        .u8(1)
        .utf8(f.call)
        .utf8(f.grid)
        .u64(f.dialFrequency)
        .utf8(f.mode)
        .utf8(f.reportSent)
        .utf8(f.reportReceived)
        .utf8(f.txPower)
        .utf8(f.comments)
        .utf8(f.name)
        // time on, operator, own call, own grid, exchanges, ADIF propagation mode
        .u64(static_cast<quint64>(f.date.toJulianDay()))
        .u32(f.msSinceMidnight)
        .u8(1)
        .utf8(QString())
        .utf8(QStringLiteral("W9XYZ"))
        .utf8(QStringLiteral("EN52"))
        .utf8(QString())
        .utf8(QString())
        .nullText()
        .bytes();
}

// QByteArray::fromHex skips what is no hex digit, so "ad bc" gives two bytes.
QByteArray fromHex(const QByteArray& hex)
{
    return QByteArray::fromHex(hex.trimmed());
}

} // namespace qm::wsjtxmsg
