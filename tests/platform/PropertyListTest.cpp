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
    const auto deepest = pl::read(qm::test::nestedBinaryPlist(256));
    ASSERT_TRUE(deepest.has_value());
    QVariant value = *deepest;
    for (int level = 0; level < 256; ++level) {
        ASSERT_EQ(value.typeId(), QMetaType::QVariantList) << level;
        value = value.toList().value(0);
    }
    EXPECT_EQ(value, QVariant(qlonglong(1)));
}

// Markup that could make a scan of the XML see fewer levels than the library's parser builds: each
// piece opens one array as the library reads it. Repeated 200,000 times, any piece the depth check
// missed would run the stack out; none may, and lists that use such markup in the ordinary way read.
TEST(PropertyList, XmlMarkupHidesNoNesting)
{
    const struct {
        const char* name;
        const char* piece;
    } hiding[] = {
        { "closing tag in a quoted attribute", "<array x=\"></array>\">" },
        { "self-closing look in a quoted attribute", "<array x=\"/>\">" },
        { "self-closing look in single quotes", "<array x='/>'>" },
        { "closing tag in a comment", "<array><!-- </array> -->" },
        { "closing tag in a processing instruction", "<array><?pi </array> ?>" },
        { "closing tag in a character-data section", "<array><string><![CDATA[</array>]]></string>" },
        { "closing tag in a document type", "<array><!DOCTYPE x [ <!ENTITY y \"</array>\"> ]>" },
        { "open tag with blanks", "<array\n>" },
    };
    for (const auto& c : hiding) {
        const QByteArray bytes = QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\">")
            + QByteArray(c.piece).repeated(200'000) + QByteArray("<true/>");
        EXPECT_FALSE(pl::read(bytes).has_value()) << c.name;
    }

    const QByteArray ordinary = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<!-- written by hand -->
<plist version="1.0">
<dict>
	<key>a</key><array ><string><![CDATA[<array> & </dict>]]></string><true/><array /></array>
	<key>b</key><string>1 &lt; 2 > 0</string>
</dict>
</plist>
)";
    EXPECT_EQ(pl::read(ordinary),
        QVariant(QVariantMap {
            { QStringLiteral("a"), QVariantList { QStringLiteral("<array> & </dict>"), true, QVariantList {} } },
            { QStringLiteral("b"), QStringLiteral("1 < 2 > 0") } }));
}

// 'levels' arrays, each referring twice to the next, and an integer at the bottom: 2^levels integers
// as the library expands it.
QByteArray doublingArrays(int levels)
{
    QByteArray shared("bplist00");
    QByteArray table;
    for (int level = 0; level < levels; ++level) {
        table.append(static_cast<char>(shared.size()));
        shared.append(static_cast<char>(0xa2));
        shared.append(static_cast<char>(level + 1));
        shared.append(static_cast<char>(level + 1));
    }
    table.append(static_cast<char>(shared.size()));
    shared.append("\x10\x07", 2);
    const auto tableOffset = static_cast<char>(shared.size());
    shared.append(table);
    shared.append(6, '\0');
    shared.append("\x01\x01", 2);
    shared.append(QByteArray(7, '\0') + char(levels + 1) + QByteArray(8, '\0') + QByteArray(7, '\0') + tableOffset);
    return shared;
}

// Binary references: a container that holds itself gives no value, and objects that many containers
// share are followed once each for the depth, however often they are referred to; a list that would
// expand to millions of copies gives no value instead of keeping the parser busy for minutes.
TEST(PropertyList, BinaryReferencesAreFollowedOnce)
{
    EXPECT_FALSE(pl::read(QByteArray::fromHex("62706c6973743030a1000800000000000001010000000000000001000000000000000000"
                                              "00000000000a"))
                     .has_value());
    EXPECT_FALSE(pl::read(doublingArrays(24)).has_value());

    const auto read = pl::read(doublingArrays(10));
    ASSERT_TRUE(read.has_value());
    QVariant value = *read;
    for (int level = 0; level < 10; ++level) {
        ASSERT_EQ(value.toList().size(), 2) << level;
        EXPECT_EQ(value.toList().at(0), value.toList().at(1));
        value = value.toList().at(1);
    }
    EXPECT_EQ(value, QVariant(qlonglong(7)));
}
