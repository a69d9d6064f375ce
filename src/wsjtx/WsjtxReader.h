#pragma once
// Big-endian reader over the bytes of one WSJT-X datagram. It never fails: a number that runs past the end
// keeps the bytes that were there as its most significant bytes and zero below them, so a read at the end
// yields 0; a text that runs past the end takes what is left. Every read consumes what it read.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace qm {

class WsjtxReader {
public:
    // Marks a null text on the wire; read as the empty text, with no bytes after the length.
    static constexpr quint32 kNullText = 0xffffffffu;

    explicit WsjtxReader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    qint32 readInt32();
    quint8 readUInt8();
    quint32 readUInt32();
    quint64 readUInt64();
    bool readBool();
    double readFloat(); // an IEEE 754 binary64, despite the name

    // Up to 'length' bytes as UTF-8, cut at the first zero byte. A length of 0 or less reads nothing; bytes
    // that are not well-formed UTF-8 give the empty text (they are consumed all the same).
    QString readString(qint64 length);
    // A length-prefixed text field (u32 length, then the bytes; kNullText stands for the empty text).
    QString readUtf8();

    qsizetype consumed() const { return m_pos; }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }

private:
    quint64 readBigEndian(int width);

    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

} // namespace qm
