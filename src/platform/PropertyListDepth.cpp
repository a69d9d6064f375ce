#include "PropertyListDepth.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qm::PropertyList {

namespace {

// Binary lists: an 8-byte header, the objects, a table of their offsets and a 32-byte trailer that
// gives the widths of offsets and references, the number of objects, the top object and where the
// table starts. A container's marker byte has its kind in the high nibble (0xA array, 0xC set, 0xD
// dictionary) and its count in the low one, or 0xF and the count as an integer object after it; its
// references follow, a dictionary's keys first and then its values.
constexpr quint64 kHeaderSize = 8;
constexpr quint64 kTrailerSize = 32;
// The library writes out every reference as a copy of its object, so a few hundred bytes of containers
// that each refer twice to the next expand to millions of objects and keep the parser busy for minutes.
// No preferences file comes near this many objects written out.
constexpr quint64 kMaxExpandedObjects = quint64(1) << 20;

quint64 bigEndian(const uchar* at, quint64 width)
{
    quint64 value = 0;
    for (quint64 i = 0; i < width; ++i)
        value = (value << 8) | at[i];
    return value;
}

bool isWidth(quint64 width)
{
    return width == 1 || width == 2 || width == 4 || width == 8;
}

class BinaryObjects {
public:
    enum class Kind { Leaf, Container, Damaged };
    struct References {
        quint64 start = 0;
        quint64 count = 0;
    };

    explicit BinaryObjects(const QByteArray& data)
        : m_bytes(reinterpret_cast<const uchar*>(data.constData()))
        , m_size(static_cast<quint64>(data.size()))
    {
        if (m_size < kHeaderSize + kTrailerSize)
            return;
        const uchar* trailer = m_bytes + m_size - kTrailerSize;
        m_offsetWidth = trailer[6];
        m_referenceWidth = trailer[7];
        m_count = bigEndian(trailer + 8, 8);
        m_top = bigEndian(trailer + 16, 8);
        m_table = bigEndian(trailer + 24, 8);
        m_end = m_size - kTrailerSize;
        m_valid = isWidth(m_offsetWidth) && isWidth(m_referenceWidth) && m_count > 0 && m_top < m_count
            && m_table >= kHeaderSize && m_table <= m_end && m_count <= (m_end - m_table) / m_offsetWidth;
    }

    bool valid() const { return m_valid; }
    quint64 count() const { return m_count; }
    quint64 top() const { return m_top; }

    Kind inspect(quint64 index, References& references) const
    {
        const quint64 at = bigEndian(m_bytes + m_table + index * m_offsetWidth, m_offsetWidth);
        if (at < kHeaderSize || at >= m_end)
            return Kind::Damaged;
        const int kind = m_bytes[at] >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            return Kind::Leaf;
        quint64 count = m_bytes[at] & 0x0f;
        quint64 position = at + 1;
        if (count == 0x0f) {
            if (position >= m_end || (m_bytes[position] >> 4) != 0x1 || (m_bytes[position] & 0x0f) > 3)
                return Kind::Damaged;
            const quint64 width = quint64(1) << (m_bytes[position] & 0x0f);
            if (m_end - position - 1 < width)
                return Kind::Damaged;
            count = bigEndian(m_bytes + position + 1, width);
            position += 1 + width;
        }
        const quint64 perItem = kind == 0xD ? 2 : 1;
        if (count > (m_end - position) / m_referenceWidth / perItem)
            return Kind::Damaged;
        references = { position, count * perItem };
        return Kind::Container;
    }

    quint64 reference(const References& references, quint64 i) const
    {
        return bigEndian(m_bytes + references.start + i * m_referenceWidth, m_referenceWidth);
    }

private:
    const uchar* m_bytes;
    quint64 m_size;
    quint64 m_offsetWidth = 0;
    quint64 m_referenceWidth = 0;
    quint64 m_count = 0;
    quint64 m_top = 0;
    quint64 m_table = 0;
    quint64 m_end = 0;
    bool m_valid = false;
};

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

} // namespace

bool binaryNestingWithin(const QByteArray& data, int maxDepth)
{
    const BinaryObjects objects(data);
    if (!objects.valid())
        return false;
    using Kind = BinaryObjects::Kind;
    BinaryObjects::References references;
    const Kind topKind = objects.inspect(objects.top(), references);
    if (topKind != Kind::Container)
        return topKind == Kind::Leaf;

    // The height of every object (how many levels lie below it) and its size written out are worked out
    // once, so an object that many containers share costs no more than one that only one holds.
    constexpr qint16 kUnseen = -1;
    constexpr qint16 kOnPath = -2;
    std::vector<qint16> height(objects.count(), kUnseen);
    std::vector<quint64> expanded(objects.count(), 1);
    struct Frame {
        quint64 index;
        BinaryObjects::References references;
        quint64 next;
        int height;
        quint64 expanded;
    };
    std::vector<Frame> path;
    height[objects.top()] = kOnPath;
    path.push_back({ objects.top(), references, 0, 0, 1 });
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.references.count) {
            const int done = frame.height;
            const quint64 size = frame.expanded;
            height[frame.index] = static_cast<qint16>(done);
            expanded[frame.index] = size;
            path.pop_back();
            if (!path.empty()) {
                path.back().height = std::max(path.back().height, done + 1);
                path.back().expanded += size;
            }
            continue;
        }
        // Each addition is at most the cap, so the sum can't wrap before it is caught.
        if (frame.expanded > kMaxExpandedObjects)
            return false;
        const quint64 child = objects.reference(frame.references, frame.next++);
        if (child >= objects.count() || height[child] == kOnPath)
            return false;
        if (height[child] >= 0) {
            frame.height = std::max(frame.height, height[child] + 1);
            frame.expanded += expanded[child];
            continue;
        }
        switch (objects.inspect(child, references)) {
        case Kind::Damaged:
            return false;
        case Kind::Leaf:
            height[child] = 0;
            frame.height = std::max(frame.height, 1);
            frame.expanded += 1;
            break;
        case Kind::Container:
            // The child's own level is the length of the path so far.
            if (path.size() > static_cast<size_t>(maxDepth))
                return false;
            height[child] = kOnPath;
            path.push_back({ child, references, 0, 0, 1 });
            break;
        }
    }
    return height[objects.top()] <= maxDepth && expanded[objects.top()] <= kMaxExpandedObjects;
}

bool xmlNestingWithin(const QByteArray& data, int maxElementDepth)
{
    const char* text = data.constData();
    const qsizetype size = data.size();
    const auto after = [&](qsizetype from, const char* end) {
        const qsizetype at = data.indexOf(end, from);
        return at < 0 ? size : at + static_cast<qsizetype>(std::strlen(end));
    };
    int depth = 0;
    qsizetype i = 0;
    while ((i = data.indexOf('<', i)) >= 0) {
        const char next = i + 1 < size ? text[i + 1] : '\0';
        if (next == '?') {
            i = after(i + 2, "?>");
            continue;
        }
        if (next == '!') {
            const QByteArrayView rest(text + i, size - i);
            if (rest.startsWith("<!--")) {
                i = after(i + 4, "-->");
            } else if (rest.startsWith("<![CDATA[")) {
                i = after(i + 9, "]]>");
            } else {
                // A document type names its definition and holds none of its own.
                const qsizetype end = data.indexOf('>', i);
                if (end < 0)
                    return true;
                const QByteArrayView declaration(text + i + 2, end - i - 2);
                if (declaration.contains('<') || declaration.contains('['))
                    return false;
                i = end + 1;
            }
            continue;
        }
        const bool closing = next == '/';
        qsizetype j = i + (closing ? 2 : 1);
        if (j >= size || !isNameStart(text[j]))
            return false;
        // The tag ends at the first '>' outside double quotes, as the library reads it; quoted text
        // holding '<' or '>' would leave it to chance where a reader thinks the tag ends.
        bool quoted = false;
        for (; j < size && (quoted || text[j] != '>'); ++j) {
            if (text[j] == '"')
                quoted = !quoted;
            else if (text[j] == '<' || text[j] == '>')
                return false;
        }
        if (j >= size)
            return true;
        if (closing)
            depth = std::max(depth - 1, 0);
        else if (text[j - 1] != '/' && ++depth > maxElementDepth)
            return false;
        i = j + 1;
    }
    return true;
}

} // namespace qm::PropertyList
