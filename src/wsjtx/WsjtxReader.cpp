#include "WsjtxReader.h"

#include "platform/Utf8Text.h"

#include <bit>
#include <cstring>

namespace qm {

quint64 WsjtxReader::readBigEndian(int width)
{
    // Zero fill, then as many bytes as are left: a short read keeps its bytes at the top.
    unsigned char buffer[8] = {};
    const qsizetype take = std::min<qsizetype>(width, remaining());
    if (take > 0)
        std::memcpy(buffer, m_bytes.constData() + m_pos, static_cast<size_t>(take));
    m_pos += take;
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | buffer[i];
    return value;
}

qint32 WsjtxReader::readInt32()
{
    return static_cast<qint32>(static_cast<quint32>(readBigEndian(4)));
}

quint8 WsjtxReader::readUInt8()
{
    return static_cast<quint8>(readBigEndian(1));
}

quint32 WsjtxReader::readUInt32()
{
    return static_cast<quint32>(readBigEndian(4));
}

quint64 WsjtxReader::readUInt64()
{
    return readBigEndian(8);
}

bool WsjtxReader::readBool()
{
    return readUInt8() != 0;
}

double WsjtxReader::readFloat()
{
    return std::bit_cast<double>(readBigEndian(8));
}

QString WsjtxReader::readString(qint64 length)
{
    if (length <= 0)
        return QString("");
    // Never more than what is left: a length near 4 GiB reserves nothing of that size.
    const qsizetype take = static_cast<qsizetype>(std::min<qint64>(length, remaining()));
    if (take <= 0)
        return QString("");
    QByteArrayView bytes(m_bytes.constData() + m_pos, take);
    m_pos += take;
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes = bytes.first(zero);
    // Strict decoding: a malformed text is dropped whole rather than repaired. A leading byte-order mark
    // is text like any other.
    return Utf8Text::decode(bytes, Utf8Text::InitialBom::Keep).value_or(QString(""));
}

QString WsjtxReader::readUtf8()
{
    const quint32 length = readUInt32();
    if (length == kNullText)
        return QString("");
    return readString(static_cast<qint64>(length));
}

} // namespace qm
