#include "platform/PropertyList.h"
#include "NestedPlist.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace pl = qm::PropertyList;

TEST(PropertyList, XmlAndBinaryRoundTrip)
{
    const QVariantMap value = {
        { QStringLiteral("s"), QStringLiteral("ä") },
        { QStringLiteral("i"), qlonglong(7) },
        { QStringLiteral("b"), false },
        { QStringLiteral("a"), QVariantList { QStringLiteral("x"), QVariantMap { { QStringLiteral("k"), 1.5 } } } },
        { QStringLiteral("d"), QByteArray("bytes") },
    };
    EXPECT_EQ(pl::read(pl::toXml(value)), QVariant(value));
    EXPECT_EQ(pl::read(pl::toBinary(value)), QVariant(value));
}

TEST(PropertyList, GarbageGivesNoValue)
{
    EXPECT_FALSE(pl::read(QByteArray()).has_value());
    EXPECT_FALSE(pl::read(QByteArray("not a plist")).has_value());
    EXPECT_FALSE(pl::read(QByteArray("bplist00\xff\xff", 10)).has_value());
    auto* rng = QRandomGenerator::global();
    const QByteArray good = pl::toBinary(QVariantMap { { QStringLiteral("k"), QVariantList { 1, 2, 3 } } });
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes = good;
        for (int flips = 0; flips < 3; ++flips)
            bytes[rng->bounded(bytes.size())] = static_cast<char>(rng->bounded(256));
        (void)pl::read(bytes); // must neither crash nor hang
    }
}

// Nesting deeper than the reader takes gives no value, in either form and however deep: the depth is
// known before anything walks the tree, so a deep list can't run the stack out (30,000 binary levels
// did, inside the library). Lists just inside the limit still read.
TEST(PropertyList, NestingDepthIsCheckedBeforeAnyWalk)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool reads;
    } cases[] = {
        { "binary, 256 levels", qm::test::nestedBinaryPlist(256), true },
        { "binary, 257 levels", qm::test::nestedBinaryPlist(257), false },
        { "binary, 30,000 levels", qm::test::nestedBinaryPlist(30'000), false },
        { "binary, 200,000 levels", qm::test::nestedBinaryPlist(200'000), false },
        { "XML, 256 levels", qm::test::nestedXmlPlist(256), true },
        { "XML, 257 levels", qm::test::nestedXmlPlist(257), false },
        { "XML, 30,000 levels", qm::test::nestedXmlPlist(30'000), false },
        { "XML, 1,000,000 levels", qm::test::nestedXmlPlist(1'000'000), false },
    };
    for (const auto& c : cases) {
        const auto value = pl::read(c.bytes);
        EXPECT_EQ(value.has_value(), c.reads) << c.name;
    }
    // The innermost value of the deepest list that reads is there.
    QVariant value = *pl::read(qm::test::nestedBinaryPlist(256));
    for (int level = 0; level < 256; ++level) {
        ASSERT_EQ(value.typeId(), QMetaType::QVariantList) << level;
        value = value.toList().value(0);
    }
    EXPECT_EQ(value, QVariant(qlonglong(1)));
}
