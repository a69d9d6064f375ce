/*
 * Checks which commas split a text and how the parts of a MacLoggerDX QSL field decide whether a
 * contact is confirmed. The first two tests call the splitting helpers directly, and the third
 * passes whole fields to confirms() with the three switches. The last two walk a table of cases
 * and print the one that fails.
 */
#include "logstatus/CommaSeparator.h"
#include "logstatus/MLDXStatusQuery.h"

#include <gtest/gtest.h>

using qm::isCommaSeparator;
using qm::splitAtCommaSeparators;

TEST(CommaSeparator, OnlyALoneCommaSeparates)
{
    EXPECT_TRUE(isCommaSeparator(u","));
    EXPECT_FALSE(isCommaSeparator(u",\u0301")); // comma with a combining acute accent
    EXPECT_FALSE(isCommaSeparator(u";"));
    EXPECT_FALSE(isCommaSeparator(u""));
}

TEST(CommaSeparator, SplitDropsEmptyPiecesAndKeepsMarkedCommas)
{
    const struct {
        QString text;
        QStringList pieces;
    } cases[] = {
        { "A,,B,", { "A", "B" } },
        { "", {} },
        { ",,,", {} },
        { "LOTW", { "LOTW" } },
        { ",B", { "B" } },
        { QString::fromUtf8("A,\u0301B"), { QString::fromUtf8("A,\u0301B") } },
        { QString::fromUtf8("A,\u0301,B"), { QString::fromUtf8("A,\u0301"), "B" } },
        { QString::fromUtf8("E\u0301,B"), { QString::fromUtf8("E\u0301"), "B" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitAtCommaSeparators(c.text), c.pieces) << c.text.toStdString();
}

// One confirming part is enough: "B,EQSL.CC" passes on paper alone through B, on eQSL alone
// through the other part, and fails on LoTW alone.
TEST(MLDXConfirmation, PartsConfirmByTheirKindAndSwitch)
{
    // switches: LoTW, eQSL, paper
    const struct {
        const char* qsl;
        bool lotw, eqsl, paper;
        bool confirmed;
    } cases[] = {
        { "LOTW", false, true, true, false }, // a LoTW part is never taken as a paper card
        { "LOTW", true, false, false, true },
        { "B,EQSL.CC", false, false, true, true },
        { "B,EQSL.CC", false, true, false, true },
        { "B,EQSL.CC", true, false, false, false },
        { "N", true, true, true, false },
        { "NO,n", true, true, true, false },
        { "X", false, false, true, true },
        { "", true, true, true, false },
        { ",,", true, true, true, false },
        { " LOTW , EQSL.CC ", true, false, false, true }, // blanks go before the split
        { "BUREAU,LOTW", true, false, false, true }, // every part is looked at
        { "B", false, false, false, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(qm::MLDXStatusQuery::confirms(QString::fromUtf8(c.qsl), c.lotw, c.eqsl, c.paper), c.confirmed)
            << c.qsl << " lotw=" << c.lotw << " eqsl=" << c.eqsl << " paper=" << c.paper;
}
