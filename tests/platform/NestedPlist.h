#pragma once
// Property lists nested as deep as asked: 'levels' arrays of one element each around the integer 1.
// Written by hand, because the library's own writers walk a value recursively and can't make them.

#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace qm::test {

inline void appendBigEndian(QByteArray& out, quint64 value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xff));
}

// Binary form: object i is an array holding a reference to object i + 1; the last object is the integer.
inline QByteArray nestedBinaryPlist(int levels)
{
    const quint64 objects = static_cast<quint64>(levels) + 1;
    const int refSize = objects < 0x10000 ? 2 : 4;
    QByteArray out("bplist00");
    std::vector<quint64> offsets;
    offsets.reserve(objects);
    for (int i = 0; i < levels; ++i) {
        offsets.push_back(static_cast<quint64>(out.size()));
        out.append(static_cast<char>(0xa1));
        appendBigEndian(out, static_cast<quint64>(i) + 1, refSize);
    }
    offsets.push_back(static_cast<quint64>(out.size()));
    out.append("\x10\x01", 2);
    const auto table = static_cast<quint64>(out.size());
    for (const quint64 offset : offsets)
        appendBigEndian(out, offset, 4);
    out.append(6, '\0');
    out.append(static_cast<char>(4));
    out.append(static_cast<char>(refSize));
    appendBigEndian(out, objects, 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, table, 8);
    return out;
}

inline QByteArray nestedXmlPlist(int levels)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n")
        + QByteArray("<array>").repeated(levels) + QByteArray("<integer>1</integer>")
        + QByteArray("</array>").repeated(levels) + QByteArray("\n</plist>\n");
}

} // namespace qm::test
