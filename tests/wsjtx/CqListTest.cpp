#include "wsjtx/CqList.h"

#include <gtest/gtest.h>

using qm::CqList;

namespace {

QVariantMap rec(const QString& call, const QString& time = QStringLiteral("1200"))
{
    return {{QStringLiteral("Call"), call}, {QStringLiteral("Time"), time}, {QStringLiteral("dB"), QStringLiteral("-5")},
            {QStringLiteral("uuid"), call + time}};
}

} // namespace

TEST(CqList, EqualityByTheSixTextKeys)
{
    const QVariantMap a = rec(QStringLiteral("K1ABC"));
    QVariantMap b = a;
    b.insert(QStringLiteral("uuid"), QStringLiteral("other"));
    b.insert(QStringLiteral("Entity"), QStringLiteral("United States"));
    EXPECT_TRUE(CqList::sameCq(a, b)); // keys outside the six don't count

    QVariantMap noGrid = a, emptyGrid = a, numberGrid = a;
    emptyGrid.insert(QStringLiteral("Grid"), QString(""));
    numberGrid.insert(QStringLiteral("Grid"), 5);
    EXPECT_TRUE(CqList::sameCq(noGrid, emptyGrid));  // missing equals empty text
    EXPECT_TRUE(CqList::sameCq(noGrid, numberGrid)); // a non-text counts as empty
    QVariantMap lower = a;
    lower.insert(QStringLiteral("Call"), QStringLiteral("k1abc"));
    EXPECT_FALSE(CqList::sameCq(a, lower)); // case matters
}

TEST(CqList, CutKeepsTheNewestAndUuidFindsMovedRecords)
{
    CqList list;
    for (int i = 0; i < 130; ++i)
        list.append(rec(QStringLiteral("C%1").arg(i)));
    list.cutToNewest();
    ASSERT_EQ(list.size(), 100);
    EXPECT_EQ(list.at(0).value(QStringLiteral("Call")), QStringLiteral("C30"));
    EXPECT_EQ(list.at(99).value(QStringLiteral("Call")), QStringLiteral("C129"));
    EXPECT_EQ(list.findByUuid(QStringLiteral("C5") + QStringLiteral("1200")), nullptr);
    QVariantMap* found = list.findByUuid(QStringLiteral("C40") + QStringLiteral("1200"));
    ASSERT_NE(found, nullptr);
    found->insert(QStringLiteral("Name"), QStringLiteral("Ann"));
    EXPECT_EQ(list.at(10).value(QStringLiteral("Name")), QStringLiteral("Ann"));
    EXPECT_EQ(list.removeIf([](const QVariantMap& r) { return r.value(QStringLiteral("Call")).toString().endsWith(u'9'); }), 10);
    EXPECT_EQ(list.size(), 90);
}
