/*
 * Checks how DxccInfo finds the entry for a call sign in two steps: callPrefix() reduces the call
 * to a prefix, and DxccData() then tries that prefix and ever shorter leading parts of it as table
 * keys. An entry marked as an exact call sign is tried first with the unreduced call, and a
 * default map stands in when nothing matches. The tables are small and built here, so the expected
 * entry can be traced by hand. Further tests cover the log lines and reading from several threads.
 */
#include "lookup/DxccInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qm {
namespace {

// An empty prefix means that the call cannot be reduced.
struct PrefixCase {
    const char* call;
    const char* prefix;
};

TEST(DxccInfoTest, CallPrefixReducesCallSigns)
{
    // A single digit after the slash replaces the last digit of the call: A1B2C/7 becomes A1B7C,
    // while the two digits of W1AW/12 are dropped. A prefix without a digit gets a 0, as DL
    // becomes DL0, and ABC is cut to AB0. The single letter F stays as it is in front of the slash
    // but becomes F0 behind it. More than three parts, or digits alone, give an empty prefix.
    const PrefixCase cases[] = {
        { "W1AW", "W1AW" },
        { "W1AW/P", "W1AW" },
        { "W1AW/QRP", "W1AW" },
        { "W1AW/MM", "W1AW" },
        { "W1AW/LGT", "W1AW" },
        { "W1AW/AM", "W1AW" },
        { "W1AW/A", "W1AW" },
        { "W1AW/M", "W1AW" },
        { "W1AW/4", "W4AW" },
        { "A1B2C/7", "A1B7C" },
        { "W1AW/12", "W1AW" },
        { "W1AW/VE3", "VE3" },
        { "W1AW/F", "F0" },
        { "VE3/W1AW", "VE3" },
        { "F/W1AW", "F" },
        { "DL/W1AW", "DL0" },
        { "DL/W1AW/P", "DL0" },
        { "DL/3", "DL3" },
        { "W1AW/", "" },
        { "ABC", "AB0" },
        { "123", "" },
        { "A/B/C/D", "" },
        { "W1AW/4/P", "W4AW" },
        { "", "" },
        { "F", "F" },
        { "F/3", "F" },
        { "W1AW/p", "W1AW" },
        { "DL/F", "DL0" },
        { "1/W1AW", "" },
        { "W1AW/3A", "W1AW" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DxccInfo::callPrefix(QString::fromLatin1(c.call)), QString::fromLatin1(c.prefix)) << c.call;
}

QVariantMap entry(const QString& entity, int dxcc, bool exact)
{
    // The types matter: DXCC is stored as an int and ExactCallsign as a bool, as in the default
    // map that is checked further down.
    return { { QStringLiteral("Entity"), entity }, { QStringLiteral("DXCC"), dxcc },
        { QStringLiteral("ExactCallsign"), exact }, { QStringLiteral("CQ"), QStringLiteral("5") },
        { QStringLiteral("ITU"), QStringLiteral("8") } };
}

class DxccDataTest : public ::testing::Test {
protected:
    // Keys overlap so that the order of the search shows: W4 is longer than W, and W1AW/P also
    // starts with W. Each entity name occurs once and identifies the key that was hit.
    DxccTable table {
        { QStringLiteral("W"), entry(QStringLiteral("United States"), 291, false) },
        { QStringLiteral("W1AW/P"), entry(QStringLiteral("Portable station"), 1, true) },
        { QStringLiteral("W4"), entry(QStringLiteral("Fourth area"), 2, false) },
        { QStringLiteral("F"), entry(QStringLiteral("France"), 227, false) },
        { QStringLiteral("DL"), entry(QStringLiteral("Germany"), 230, false) },
        { QStringLiteral("VE3XYZ"), entry(QStringLiteral("Whole call"), 3, true) },
        { QStringLiteral("VE"), entry(QStringLiteral("Canada"), 1, false) },
    };
};

TEST_F(DxccDataTest, FindsWholeCallBeforeLeadingParts)
{
    const DxccInfo info(table);
    // W1AW has no key of its own, so W1A, W1 and then W are tried. VE3XYZ/P is no key either, but
    // it reduces to VE3XYZ, which is one and comes before the shorter VE.
    const struct {
        const char* call;
        const char* entity;
    } cases[] = {
        { "W1AW/P", "Portable station" }, // whole call before W
        { "W1AW/4", "Fourth area" }, // W4AW, W4A, then W4
        { "W1AW", "United States" }, { "W1AW/F", "France" }, // F0 then F
        { "DL/W1AW", "Germany" }, // DL0 then DL
        { "VE3XYZ/P", "Whole call" }, // a whole-call key is found as a leading part too
        { "VE3XYZ", "Whole call" }, { "w1aw", "" }, // case is kept: nothing matches
    };
    for (const auto& c : cases) {
        EXPECT_EQ(info.DxccData(QString::fromLatin1(c.call)).value(QStringLiteral("Entity")).toString(),
            QString::fromLatin1(c.entity))
            << c.call;
    }
}

TEST_F(DxccDataTest, WholeCallKeyWithoutExactCallsignMarkIsNotTakenFirst)
{
    DxccTable unmarked = table;
    // insert() replaces the marked entry under the same key. Without the mark the whole call is
    // passed over, and the reduced W1AW no longer contains the /P, so the search ends at W.
    unmarked.insert(QStringLiteral("W1AW/P"), { { QStringLiteral("Entity"), QStringLiteral("Unmarked") } });
    const DxccInfo info(unmarked);
    EXPECT_EQ(info.DxccData(QStringLiteral("W1AW/P")).value(QStringLiteral("Entity")).toString(),
        QStringLiteral("United States"));
}

TEST_F(DxccDataTest, EmptyReductionTriesTheEmptyKeyThenTheDefault)
{
    const DxccInfo info(table);
    // Four parts reduce to an empty prefix, and this table has no empty key. The default has three
    // keys and leaves out CQ and ITU.
    const QVariantMap fallback = info.DxccData(QStringLiteral("A/B/C/D"));
    EXPECT_EQ(fallback,
        (QVariantMap { { QStringLiteral("Entity"), QString() }, { QStringLiteral("DXCC"), 0 },
            { QStringLiteral("ExactCallsign"), false } }));
    // Numeric QVariants of different types can compare equal, so the comparison of the maps does
    // not settle the types.
    EXPECT_EQ(fallback.value(QStringLiteral("DXCC")).typeId(), QMetaType::Int);
    EXPECT_EQ(fallback.value(QStringLiteral("ExactCallsign")).typeId(), QMetaType::Bool);

    DxccTable withEmpty = table;
    // With an entry under the empty key, the same reduction finds it and the default is not used.
    withEmpty.insert(QString(), entry(QStringLiteral("Empty key"), 9, false));
    const DxccInfo other(withEmpty);
    for (const char* call : { "W1AW/", "A/B/C/D", "123", "" })
        EXPECT_EQ(other.DxccData(QString::fromLatin1(call)).value(QStringLiteral("Entity")).toString(),
            QStringLiteral("Empty key"))
            << call;
}

TEST(DxccInfoLogTest, WritesTheLinesOfALookup)
{
    test::LogCapture log;
    const DxccInfo empty { DxccTable {} };
    const QVariantMap answer = empty.DxccData(QStringLiteral("W1AW/4"));
    EXPECT_EQ(answer.value(QStringLiteral("DXCC")).toInt(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("dxccList = ")));
    EXPECT_TRUE(log.contains(QStringLiteral("call = W1AW/4 pfx = W4AW")));
    // The table is empty, so no key matches and the log says nil although the caller gets the
    // default map.
    EXPECT_TRUE(log.contains(QStringLiteral("ctyData = nil")));

    const DxccInfo info(DxccTable { { QStringLiteral("W"), entry(QStringLiteral("United States"), 291, false) } });
    info.DxccData(QStringLiteral("W1AW"));
    // The first lookup logged nil, so this line can only come from the second one, which found W.
    EXPECT_TRUE(log.contains(QStringLiteral("ctyData = {")));
}

TEST_F(DxccDataTest, ConcurrentReadersAgree)
{
    const DxccInfo info(table);
    std::vector<std::thread> readers;
    // Each thread counts in its own element and the vector keeps its size, so the threads need no
    // lock. The result is compared after all of them have been joined.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the thread runs.
        readers.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // W1AW/4 reduces to W4AW and is shortened to W4, whose entry has the DXCC number
                // 2.
                if (info.DxccData(QStringLiteral("W1AW/4")).value(QStringLiteral("DXCC")).toInt() != 2)
                    ++wrong[t];
            }
        });
    }
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
} // namespace qm
