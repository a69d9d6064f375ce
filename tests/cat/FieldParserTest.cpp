/*
 * Checks how text made of "<name:length>value" fields is split up, and the regular-expression
 * helper that lists matches. The table runs parseParameters on one text per case and compares the
 * whole field list in order. Two rules run through the cases: a length counts characters as a
 * reader sees them, not UTF-16 units, and the search for tags goes on right after each tag, so
 * tags inside a value become fields too. The last test holds parseFieldSpans and fieldsWithin to
 * the results of parseParameters.
 */
#include "CaseName.h"
#include "CatPrinters.h"

#include "cat/FieldParser.h"
#include "cat/RegexMatchResult.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using qm::CommanderField;
using qm::parseParameters;

namespace {

using Fields = QList<CommanderField>;

// Decodes UTF-8, so the literals can hold combining marks and characters outside the BMP; each of
// the latter becomes two UTF-16 units, which size() and at() count separately.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(RegexMatches, ListsEveryWholeMatchInOrder)
{
    const auto result = qm::regexMatches(u("<a:1>x<b_2:10>"), u("<\\w+:\\d+>"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result.items(), QStringList({ u("<a:1>"), u("<b_2:10>") }));
    EXPECT_EQ(result[1], u("<b_2:10>"));

    auto generator = result.generator();
    EXPECT_EQ(generator.next(), u("<a:1>"));
    EXPECT_EQ(generator.next(), u("<b_2:10>"));
    // The end is reported as nullopt and stays so: a further next() neither starts over nor
    // repeats the last match.
    EXPECT_EQ(generator.next(), std::nullopt);
    EXPECT_EQ(generator.next(), std::nullopt);
}

// A pattern that doesn't compile, here an unclosed group, can't be told from one that finds
// nothing: both results are false. A generator taken from an empty result ends at its first
// next().
TEST(RegexMatches, NoMatchOrBadPatternGivesAnEmptyResult)
{
    EXPECT_FALSE(qm::regexMatches(u("no tags"), u("<\\w+:\\d+>")));
    EXPECT_FALSE(qm::regexMatches(u("<a:1>"), u("(unclosed")));
    EXPECT_EQ(qm::regexMatches(u(""), u("x")).generator().next(), std::nullopt);
}

struct ParseCase {
    const char* what;
    QString text;
    // In the order of the tags in the text, so a container such as "parameters" comes before the
    // fields inside its value.
    Fields expected;
};

class ParseParameters : public ::testing::TestWithParam<ParseCase> { };

TEST_P(ParseParameters, Fields)
{
    // For example "<a:2>\r\nxy" gives a = "\r\nx": CR LF is the first character and x the second,
    // so two characters take three UTF-16 units, and the y is left out.
    EXPECT_EQ(parseParameters(GetParam().text), GetParam().expected) << GetParam().what;
}

// Astral characters: U+1F4FB (radio, one cluster, two UTF-16 units); U+1D7D1 (mathematical bold digit three, a
// decimal digit outside the BMP).
INSTANTIATE_TEST_SUITE_P(Table, ParseParameters,
    ::testing::Values(ParseCase { "empty text", u(""), {} },
        ParseCase { "no tags", u("CmdGetFreq <command> <:5>"), {} },
        ParseCase { "command with nested parameters", u("<command:10>CmdSetFreq<parameters:23><xcvrfreq:10> 7,076.000"),
            { { u("command"), u("CmdSetFreq") }, { u("parameters"), u("<xcvrfreq:10> 7,076.000") },
                { u("xcvrfreq"), u(" 7,076.000") } } },
        ParseCase { "two inner fields follow their container",
            u("<command:14>CmdSetFreqMode<parameters:41><xcvrmode:6>DATA-U<xcvrfreq:10>14,074.000"),
            { { u("command"), u("CmdSetFreqMode") },
                { u("parameters"), u("<xcvrmode:6>DATA-U<xcvrfreq:10>14,074.000") }, { u("xcvrmode"), u("DATA-U") },
                { u("xcvrfreq"), u("14,074.000") } } },
        ParseCase { "length 0", u("<parameters:0><a:1>x"), { { u("parameters"), u("") }, { u("a"), u("x") } } },
        ParseCase { "value cut by the end of the text", u("<command:10>CmdGet"), { { u("command"), u("CmdGet") } } },
        ParseCase { "name 1", u("<1:6>DATA-U"), { { u("1"), u("DATA-U") } } },
        ParseCase { "underscore, digits and case kept", u("<Xcvr_Freq2:1>7"), { { u("Xcvr_Freq2"), u("7") } } },
        ParseCase { "space or hyphen in a name is no tag", u("<xcvr freq:1>7<xcvr-freq:1>7"), {} },
        ParseCase { "tag without its closing bracket is no tag", u("<command:10CmdGetFreq"), {} },
        ParseCase { "CR LF counts one character", u("<a:2>\r\nxy"), { { u("a"), u("\r\nx") } } },
        ParseCase {
            "letter with combining marks counts one", u("<a:2>e\u0301\u0323fg"), { { u("a"), u("e\u0301\u0323f") } } },
        ParseCase { "astral character counts one", u("<a:2>\U0001F4FBxy"), { { u("a"), u("\U0001F4FBx") } } },
        ParseCase {
            "Unicode letters and marks in a name", u("<fr\u00E9q\u0301:1>7"), { { u("fr\u00E9q\u0301"), u("7") } } },
        ParseCase { "non-ASCII decimal digits as the length", u("<a:\u0662>xyz<b:\U0001D7D1>wxyz"),
            { { u("a"), u("xy") }, { u("b"), u("wxy") } } },
        ParseCase { "length beyond 64 bits takes the rest", u("<a:99999999999999999999999999999999>rest"),
            { { u("a"), u("rest") } } },
        ParseCase {
            "length of 2^64 exactly takes the rest", u("<a:18446744073709551616>rest"), { { u("a"), u("rest") } } },
        ParseCase {
            "tags inside values are listed too", u("<a:5><b:1>x"), { { u("a"), u("<b:1>") }, { u("b"), u("x") } } },
        // Each field takes the value after its own tag, also when the same tag text comes twice.
        ParseCase { "repeated tag text keeps each value",
            u("<command:5>CmdTX<parameters:0><command:5>CmdRX<parameters:0>"),
            { { u("command"), u("CmdTX") }, { u("parameters"), u("") }, { u("command"), u("CmdRX") },
                { u("parameters"), u("") } } },
        ParseCase { "value starting with a combining mark", u("<a:2>\u0301xy"), { { u("a"), u("\u0301x") } } }),
    qm::test::CaseLabel());

TEST(ParseParametersRobustness, RandomTextAndHugeLengthsNeverCrash)
{
    // The fixed seed gives the same 300 texts on each run, so a failure can be repeated.
    QRandomGenerator random(20261217);
    const QString alphabet = u("<>:0123456789abc_ \r\n\u0301\U0001F4FB");
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int size = static_cast<int>(random.bounded(400));
        // at() takes one UTF-16 unit, so the two halves of U+1F4FB are drawn apart and the text
        // also gets lone surrogates.
        for (int i = 0; i < size; ++i)
            text += alphabet.at(static_cast<qsizetype>(random.bounded(static_cast<quint32>(alphabet.size()))));
        const Fields fields = parseParameters(text);
        for (const CommanderField& field : fields)
            EXPECT_LE(field.value.size(), text.size());
    }
    // Thousands of tags, each announcing far more than is left: values end with the text.
    QString many;
    for (int i = 0; i < 1000; ++i)
        many += u("<t:123456789012345678901234567890>");
    const Fields fields = parseParameters(many);
    ASSERT_EQ(fields.size(), 1000);
    EXPECT_EQ(fields.back().value, u(""));
    // Each tag is 34 characters long, so the text has 34,000: the first value is the 33,966 after
    // the first tag, and the last tag has nothing behind it.
    EXPECT_EQ(fields.front().value.size(), many.size() - 34);
}

// The fields of a part, taken from the spans of the whole text, are those of the part parsed alone,
// wherever the part begins and ends at a "<" or an end of the text.
TEST(FieldsWithin, AreThoseOfThePartAlone)
{
    // Some lengths reach past the next "<", so a value has to end earlier when the part does. In
    // the third text "<a:3>" covers x with its accent, y and the "<" of the next tag; a part
    // ending at that "<" must give only the first two.
    const QList<QString> texts {
        u("<command:10>CmdSetFreq<parameters:23><xcvrfreq:10> 7,074.000<command:10>CmdGetF"),
        u("<command:10>CmdSetFreq<parameters:99><xcvrfreq:5>7.074<command:5>CmdTX<parameters:0><comm"),
        u("<a:3>x\u0301y<b:2>\r\n<c:1>\U0001F4FB<d:999>tail"),
        u("<a:5><b:1>x<a:5><b:1>y<"),
    };
    for (const QString& text : texts) {
        const QList<qm::CommanderFieldSpan> spans = qm::parseFieldSpans(text);
        QList<qsizetype> ends { 0, text.size() };
        for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1))
            ends.append(at);
        for (const qsizetype from : ends) {
            for (const qsizetype to : ends) {
                // Equal ends are kept: an empty part must give no fields.
                if (from > to)
                    continue;
                EXPECT_EQ(qm::fieldsWithin(text, spans, from, to), parseParameters(text.mid(from, to - from)))
                    << text.toStdString() << " " << from << ".." << to;
            }
        }
    }
}
