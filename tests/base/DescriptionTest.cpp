/*
 * Tests describe, which turns a value into one line of text: lists in parentheses, dictionaries in
 * braces as key = value pairs separated by semicolons, nested to any depth the value has. Entries
 * come in the order of their keys, so equal values read the same.
 */
#include "base/Description.h"

#include <gtest/gtest.h>

using qm::describe;

TEST(Description, ValuesOfEachKind)
{
    // Booleans read as 1 and 0, so true can't be told from the number 1. An absent value gives an
    // empty text, not a word for it.
    const struct {
        const char* name;
        QVariant value;
        const char* text;
    } cases[] = {
        { "text", QStringLiteral("K1ABC"), "K1ABC" },
        { "integer", 291, "291" },
        { "true", true, "1" },
        { "false", false, "0" },
        { "list", QVariantList { QStringLiteral("JT65"), 9, true }, "(JT65, 9, 1)" },
        { "text list", QStringList { QStringLiteral("JT65"), QStringLiteral("JT9") }, "(JT65, JT9)" },
        { "empty list", QVariantList {}, "()" },
        { "empty dictionary", QVariantMap {}, "{}" },
        { "dictionary in a list", QVariantList { QVariantMap { { QStringLiteral("a"), 1 } } }, "({a = 1})" },
        { "absent", QVariant(), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.value), QString::fromUtf8(c.text)) << c.name;
}

TEST(Description, ARecordIsOneLineInKeyOrder)
{
    const QVariantMap record { { QStringLiteral("Mode"), QStringLiteral("JT65") }, { QStringLiteral("DXCC"), 291 },
        { QStringLiteral("Call"), QStringLiteral("K1ABC") }, { QStringLiteral("Band"), QStringLiteral("20M") } };
    EXPECT_EQ(describe(record), QStringLiteral("{Band = 20M; Call = K1ABC; DXCC = 291; Mode = JT65}"));
    // The map and the same map inside a QVariant go through different overloads and must not
    // differ.
    EXPECT_EQ(describe(QVariant(record)), describe(record));
    const QVariantMap nested { { QStringLiteral("answer"), QVariantMap { { QStringLiteral("CallWorked"), true } } },
        { QStringLiteral("modes"), QStringList { QStringLiteral("FT8") } } };
    EXPECT_EQ(describe(nested), QStringLiteral("{answer = {CallWorked = 1}; modes = (FT8)}"));
}

TEST(Description, ATableReadsTheSameWhateverItsHashOrder)
{
    // A QHash may be walked in another order in each run. The prefixes go in as W, K, VE, A and
    // must come out as A, K, VE, W, so describe has to sort them.
    QHash<QString, QVariantMap> table;
    for (const char* prefix : { "W", "K", "VE", "A" })
        table.insert(QString::fromLatin1(prefix), { { QStringLiteral("Entity"), QString::fromLatin1(prefix) } });
    EXPECT_EQ(
        describe(table), QStringLiteral("{A = {Entity = A}; K = {Entity = K}; VE = {Entity = VE}; W = {Entity = W}}"));
    EXPECT_EQ(describe(QHash<QString, QVariantMap> {}), QStringLiteral("{}"));
}
