/*
 * Extracts the path components from bookmark bytes and joins them into an absolute path, returned
 * when something exists there. Reader bounds-checks its integer reads, the item parsers check type
 * and length before taking a payload, and the table walk finds the wanted key and passes its item
 * offset to the array parser. A failed check gives nothing, so a partly read path never comes out.
 */
#include "Bookmark.h"

#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <cstring>

namespace qm {

namespace {

constexpr quint32 kTypeString = 0x0101;
constexpr quint32 kTypeArray = 0x0601;
constexpr quint32 kTocMagic = 0xfffffffe;
constexpr quint32 kKeyPathComponents = 0x1004;
constexpr int kMaxTocs = 64;

class Reader {
public:
    explicit Reader(const QByteArray& data)
        : m_data(data)
    {
    }

    std::optional<quint32> u32(qint64 at) const
    {
        // Offsets are 64-bit, so sums of 32-bit values from the data cannot wrap round and pass
        // this check.
        if (at < 0 || at + 4 > m_data.size())
            return std::nullopt;
        return qFromLittleEndian<quint32>(m_data.constData() + at);
    }

    bool contains(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at + length <= m_data.size(); }
    QByteArray bytes(qint64 at, qint64 length) const { return m_data.mid(at, length); }

private:
    // Held by reference, so the byte array must outlive the Reader.
    const QByteArray& m_data;
};

std::optional<QString> stringItem(const Reader& r, qint64 at)
{
    const auto length = r.u32(at);
    const auto type = r.u32(at + 4);
    if (!length || !type || *type != kTypeString || !r.contains(at + 8, *length))
        return std::nullopt;
    return QString::fromUtf8(r.bytes(at + 8, *length));
}

std::optional<QStringList> componentsArray(const Reader& r, qint64 dataStart, qint64 at)
{
    const auto length = r.u32(at);
    const auto type = r.u32(at + 4);
    // The payload is a row of 4-byte offsets: length 8 means two components, and length 0 gives an
    // empty list rather than a failure.
    if (!length || !type || *type != kTypeArray || *length % 4 != 0 || !r.contains(at + 8, *length))
        return std::nullopt;
    QStringList components;
    for (quint32 i = 0; i < *length; i += 4) {
        const auto offset = r.u32(at + 8 + i);
        if (!offset)
            return std::nullopt;
        const auto component = stringItem(r, dataStart + *offset);
        if (!component)
            return std::nullopt;
        components.append(*component);
    }
    return components;
}

} // namespace

std::optional<QStringList> bookmarkPathComponents(const QByteArray& data)
{
    const Reader r(data);
    if (!data.startsWith("book"))
        return std::nullopt;
    const auto headerLength = r.u32(12);
    // The header length is itself stored in bytes 12 to 15, so a header shorter than 16
    // contradicts itself.
    if (!headerLength || *headerLength < 16 || !r.contains(*headerLength, 4))
        return std::nullopt;
    const qint64 dataStart = *headerLength;
    auto tocOffset = r.u32(dataStart);
    // The tables of contents form a chain; a damaged chain may loop, so it is followed a bounded number of times.
    for (int n = 0; tocOffset && *tocOffset != 0 && n < kMaxTocs; ++n) {
        const qint64 toc = dataStart + *tocOffset;
        const auto magic = r.u32(toc + 4);
        const auto next = r.u32(toc + 12);
        const auto count = r.u32(toc + 16);
        // Three entries need 36 bytes after the 20 bytes of table header. This check is what lets
        // the loop below dereference its u32 results untested.
        if (!magic || *magic != kTocMagic || !next || !count || !r.contains(toc + 20, qint64(*count) * 12))
            return std::nullopt;
        for (quint32 i = 0; i < *count; ++i) {
            const qint64 entry = toc + 20 + qint64(i) * 12;
            // The first entry with the key decides: if its array is damaged, later tables are not
            // tried.
            if (*r.u32(entry) == kKeyPathComponents)
                return componentsArray(r, dataStart, dataStart + *r.u32(entry + 4));
        }
        tocOffset = next;
    }
    return std::nullopt;
}

std::optional<QString> resolveBookmark(const QByteArray& data)
{
    const auto components = bookmarkPathComponents(data);
    if (!components || components->isEmpty())
        return std::nullopt;
    const QString path = QLatin1Char('/') + components->join(QLatin1Char('/'));
    // Resolution fails for a file that was deleted or moved away.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

} // namespace qm
