// Inputs that fuzzing found to stop the property-list reader, kept as cases of their own.

#include "platform/PropertyList.h"

#include <gtest/gtest.h>

namespace pl = qm::PropertyList;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// A binary list may hold a dictionary key in UTF-16 with a zero character in it; libplist would stop the
// program on an assertion when asked for such a key. The list is damaged data: no value, no crash.
TEST(PropertyListFuzzCases, KeyWithZeroCharacterGivesNoValue)
{
    const struct {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"top-level key \"\\u00e9\\0b\"",
         "62706c6973743030d101026300e9000000625176080b12000000000000010100000000000000030000000000000000000000000000"
         "0014"},
        {"key of a nested dictionary",
         "62706c6973743030d1010255696e6e6572d103046300e9000000625176080b11141b000000000000010100000000000000050000"
         "000000000000000000000000001d"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(pl::read(hex(c.bytes)).has_value()) << c.name;
}

// The check stays on keys: a zero character inside a string value, and UTF-16 keys without one, read as before.
TEST(PropertyListFuzzCases, ZeroCharacterInValueStillReads)
{
    const auto value = pl::read(hex("62706c6973743030d201020304516b6200e90062100164007600e900000078080d0f14160000000000"
                                    "00010100000000000000050000000000000000000000000000001f"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, QVariant(QVariantMap{{QStringLiteral("k"), qlonglong(1)},
                                           {QStringLiteral("\u00e9b"), QString::fromUtf16(u"v\u00e9\u0000x", 4)}}));
}
