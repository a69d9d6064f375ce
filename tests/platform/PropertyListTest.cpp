#include "platform/PropertyList.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace pl = qm::PropertyList;

TEST(PropertyList, XmlAndBinaryRoundTrip)
{
    const QVariantMap value = {
        {QStringLiteral("s"), QStringLiteral("ä")},
        {QStringLiteral("i"), qlonglong(7)},
        {QStringLiteral("b"), false},
        {QStringLiteral("a"), QVariantList{QStringLiteral("x"), QVariantMap{{QStringLiteral("k"), 1.5}}}},
        {QStringLiteral("d"), QByteArray("bytes")},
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
    const QByteArray good = pl::toBinary(QVariantMap{{QStringLiteral("k"), QVariantList{1, 2, 3}}});
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes = good;
        for (int flips = 0; flips < 3; ++flips)
            bytes[rng->bounded(bytes.size())] = static_cast<char>(rng->bounded(256));
        (void)pl::read(bytes); // must neither crash nor hang
    }
}
