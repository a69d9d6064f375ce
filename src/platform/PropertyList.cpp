#include "PropertyList.h"
#include "PropertyListDepth.h"

#include <QDateTime>
#include <QTimeZone>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace qm::PropertyList {

namespace {

// Seconds between the Unix epoch and the property-list epoch, 2001-01-01 00:00:00 UTC.
constexpr qint64 kAppleEpochOffset = 978307200;
// Levels below the top value; deeper lists read as damaged.
constexpr int kMaxDepth = 256;
// In XML the plist element and the value's own element come on top of the value's level.
constexpr int kMaxXmlElementDepth = kMaxDepth + 2;

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// A tree as one of the library's forms: 'print' hands out a buffer of the library's own, which only
// 'release' may free. Empty when the library printed nothing.
template <typename Print, typename Release> QByteArray printed(plist_t node, Print print, Release release)
{
    char* text = nullptr;
    uint32_t length = 0;
    print(node, &text, &length);
    if (!text)
        return {};
    QByteArray out(text, static_cast<qsizetype>(length));
    release(text);
    return out;
}

// Whether a text below 'node' holds a zero character, seen in its XML form, which libplist writes with
// each text's full length. A binary list may carry one in a UTF-16 dictionary key, and libplist's key
// accessors then stop the program on an assertion instead of failing; such a key is caught first. A
// tree the library can't print is taken as holding one.
bool holdsZero(plist_t node)
{
    const QByteArray xml = printed(node, plist_to_xml, plist_to_xml_free);
    return xml.isEmpty() || xml.contains('\0');
}

std::optional<QVariant> toVariant(plist_t node, int depth, bool checkKeys)
{
    if (!node || depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return QVariant(b != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return QVariant(static_cast<qlonglong>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return QVariant(v);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return QVariant(QString::fromUtf8(text ? text : "", text ? static_cast<qsizetype>(length) : 0));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return QVariant(QByteArray(bytes ? bytes : "", bytes ? static_cast<qsizetype>(length) : 0));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        const qint64 ms = (kAppleEpochOffset + sec) * 1000 + usec / 1000;
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return QVariant(static_cast<qlonglong>(v));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            auto item = toVariant(plist_array_get_item(node, i), depth + 1, checkKeys);
            if (!item)
                return std::nullopt;
            list.append(*item);
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (!it)
            return QVariant(map);
        for (;;) {
            plist_t value = nullptr;
            plist_dict_next_item(node, it, nullptr, &value);
            if (!value)
                break;
            const plist_t keyNode = plist_dict_item_get_key(value);
            if (plist_get_node_type(keyNode) != PLIST_KEY || (checkKeys && holdsZero(keyNode))) {
                std::free(it);
                return std::nullopt;
            }
            char* key = nullptr;
            plist_get_key_val(keyNode, &key);
            QString k = QString::fromUtf8(key ? key : "");
            std::free(key);
            auto v = toVariant(value, depth + 1, checkKeys);
            if (!v) {
                std::free(it);
                return std::nullopt;
            }
            map.insert(k, *v);
        }
        std::free(it);
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

plist_t fromVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kAppleEpochOffset * 1000;
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>((ms - sec * 1000) * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            plist_array_append_item(array, fromVariant(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), fromVariant(it.value()));
        return dict;
    }
    default:
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

} // namespace

std::optional<QVariant> read(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > 0x7fffffff)
        return std::nullopt;
    plist_t root = nullptr;
    const auto length = static_cast<uint32_t>(data.size());
    const bool binary = plist_is_binary(data.constData(), length);
    // The library parses, prints and frees a tree recursively: the depth is known before it sees the data.
    if (binary ? !binaryNestingWithin(data, kMaxDepth) : !xmlNestingWithin(data, kMaxXmlElementDepth))
        return std::nullopt;
    if (binary)
        plist_from_bin(data.constData(), length, &root);
    else
        plist_from_xml(data.constData(), length, &root);
    PlistPtr owner(root);
    // Only the binary form can carry a zero character; keys are looked at one by one only when some text has one.
    return toVariant(root, 0, binary && root && holdsZero(root));
}

QByteArray toXml(const QVariant& value)
{
    const PlistPtr root(fromVariant(value));
    return printed(root.get(), plist_to_xml, plist_to_xml_free);
}

QByteArray toBinary(const QVariant& value)
{
    const PlistPtr root(fromVariant(value));
    return printed(root.get(), plist_to_bin, plist_to_bin_free);
}

} // namespace qm::PropertyList
