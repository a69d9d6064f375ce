#include "wsjtx/CqList.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using qm::CqList;

namespace {

QVariantMap rec(const QString& call, const QString& time = QStringLiteral("1200"))
{
    return { { QStringLiteral("Call"), call }, { QStringLiteral("Time"), time },
        { QStringLiteral("dB"), QStringLiteral("-5") }, { QStringLiteral("uuid"), call + time } };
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
    EXPECT_TRUE(CqList::sameCq(noGrid, emptyGrid)); // missing equals empty text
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
    ASSERT_NE(list.findByUuid(QStringLiteral("C40") + QStringLiteral("1200")), nullptr);
    EXPECT_TRUE(list.merge(
        QStringLiteral("C40") + QStringLiteral("1200"), { { QStringLiteral("Name"), QStringLiteral("Ann") } }));
    EXPECT_EQ(list.at(10).value(QStringLiteral("Name")), QStringLiteral("Ann"));
    EXPECT_FALSE(list.merge(
        QStringLiteral("C5") + QStringLiteral("1200"), { { QStringLiteral("Name"), QStringLiteral("Bob") } }));
    EXPECT_EQ(
        list.removeIf([](const QVariantMap& r) { return r.value(QStringLiteral("Call")).toString().endsWith(u'9'); }),
        10);
    EXPECT_EQ(list.size(), 90);
}

namespace {

// The list as it was before it kept indexes: every look-up a scan, newest first for "uuid".
struct ScanningReference {
    QList<QVariantMap> records;

    bool containsEqual(const QVariantMap& record) const
    {
        return std::any_of(
            records.cbegin(), records.cend(), [&](const QVariantMap& r) { return CqList::sameCq(r, record); });
    }
    int indexOfUuid(const QString& uuid) const
    {
        for (int i = static_cast<int>(records.size()) - 1; i >= 0; --i)
            if (records.at(i).value(QStringLiteral("uuid")).toString() == uuid)
                return i;
        return -1;
    }
};

} // namespace

// Appends, cuts, removals and merges in random order, with few distinct values so that equal records and
// repeated "uuid" values meet: after every step the indexed look-ups answer what the scans answer.
TEST(CqList, IndexedLookUpsAnswerAsScansDo)
{
    QRandomGenerator random(20240517);
    const auto pick
        = [&](const QStringList& values) { return values.at(random.bounded(static_cast<int>(values.size()))); };
    const QStringList calls { QStringLiteral("K1ABC"), QStringLiteral("W9XYZ"), QStringLiteral("G4ABC") };
    const QStringList times { QStringLiteral("1200"), QStringLiteral("1201") };
    const QStringList grids { QStringLiteral("FN42"), QString(""), QStringLiteral("-") }; // "-": no "Grid"
    const auto makeRecord = [&] {
        QVariantMap r { { QStringLiteral("Call"), pick(calls) }, { QStringLiteral("Time"), pick(times) },
            { QStringLiteral("uuid"), QStringLiteral("U%1").arg(random.bounded(40)) } };
        const QString grid = pick(grids);
        if (grid != QLatin1String("-"))
            r.insert(QStringLiteral("Grid"), grid);
        if (random.bounded(4) == 0)
            r.insert(QStringLiteral("dB"), 7); // no text: counts as empty
        return r;
    };

    CqList list;
    ScanningReference reference;
    for (int step = 0; step < 4000; ++step) {
        const int op = random.bounded(20);
        if (op < 12) {
            const QVariantMap r = makeRecord();
            list.append(r);
            reference.records.append(r);
        } else if (op < 15) {
            const int keep = random.bounded(30);
            list.cutToNewest(keep);
            if (reference.records.size() > keep)
                reference.records.remove(0, reference.records.size() - keep);
        } else if (op < 16) {
            const QString call = pick(calls);
            const auto belongs = [&](const QVariantMap& r) { return r.value(QStringLiteral("Call")) == call; };
            EXPECT_EQ(list.removeIf(belongs), static_cast<int>(reference.records.removeIf(belongs)));
        } else {
            // A merge as the call book's answer or a status makes it, at times changing a compared key.
            const QString uuid = QStringLiteral("U%1").arg(random.bounded(40));
            QVariantMap values { { QStringLiteral("CallWorked"), true } };
            if (op >= 18)
                values.insert(QStringLiteral("Grid"), pick(grids));
            const int row = reference.indexOfUuid(uuid);
            if (row >= 0)
                for (auto it = values.cbegin(); it != values.cend(); ++it)
                    reference.records[row].insert(it.key(), it.value());
            EXPECT_EQ(list.merge(uuid, values), row >= 0);
        }

        ASSERT_EQ(list.records(), reference.records) << "step " << step;
        for (int u = 0; u < 40; ++u) {
            const QString uuid = QStringLiteral("U%1").arg(u);
            ASSERT_EQ(list.indexOfUuid(uuid), reference.indexOfUuid(uuid)) << "step " << step << " " << u;
        }
        for (int probe = 0; probe < 8; ++probe) {
            const QVariantMap r = makeRecord();
            ASSERT_EQ(list.containsEqual(r), reference.containsEqual(r)) << "step " << step;
        }
    }
}

// The call book's locator merged into a record that had none makes it another CQ for the duplicate test:
// a later decode without a locator is new again, one with that locator is not.
TEST(CqList, AMergedLocatorCountsInTheDuplicateTest)
{
    CqList list;
    list.append(rec(QStringLiteral("K1ABC")));
    EXPECT_TRUE(list.containsEqual(rec(QStringLiteral("K1ABC"))));
    ASSERT_TRUE(list.merge(QStringLiteral("K1ABC1200"), { { QStringLiteral("Grid"), QStringLiteral("FN42") } }));
    EXPECT_FALSE(list.containsEqual(rec(QStringLiteral("K1ABC"))));
    QVariantMap withGrid = rec(QStringLiteral("K1ABC"));
    withGrid.insert(QStringLiteral("Grid"), QStringLiteral("FN42"));
    EXPECT_TRUE(list.containsEqual(withGrid));
}
