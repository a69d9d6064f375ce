/*
 * Checks the functions that turn received bytes into commands: decoding a block, pairing "command"
 * with "parameters" fields, finding where an unfinished command begins and cutting a long text
 * into pieces. The first three are driven by tables, in which a row names its case and gives input
 * and expected result, and one test body per table does the comparison. No socket or logger takes
 * part.
 */
#include "CaseName.h"
#include "CatPrinters.h"

#include "cat/CommandBlock.h"

#include <gtest/gtest.h>

using qm::CatCommand;
using qm::CommanderField;

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

struct TextCase {
    const char* what;
    // A byte array rather than a C string, so that a row can carry bytes behind a zero byte.
    QByteArray block;
    // No value means the block is rejected as a whole. That differs from the empty text, which a
    // block beginning with a zero byte gives.
    std::optional<QString> expected;
};

class BlockText : public ::testing::TestWithParam<TextCase> { };

TEST_P(BlockText, Decodes)
{
    EXPECT_EQ(qm::blockText(GetParam().block), GetParam().expected) << GetParam().what;
}

// Rows with a zero byte pass their length, or the array would end there: "<a:1>x", the zero and
// "<b:1>y" make 6 + 1 + 6 = 13 bytes. Valid text in front does not save a block with a bad byte.
// The byte order mark is expected through a QChar because QString::fromUtf8() strips a leading
// one.
INSTANTIATE_TEST_SUITE_P(Table, BlockText,
    ::testing::Values(TextCase { "plain", "<a:1>x", u("<a:1>x") },
        TextCase { "one trailing CR LF dropped", "<a:1>x\r\n", u("<a:1>x") },
        TextCase { "only the last CR LF dropped", "x\r\n\r\n", u("x\r\n") },
        TextCase { "lone LF stays", "x\n", u("x\n") },
        TextCase { "read up to the zero byte", QByteArray("<a:1>x\0<b:1>y", 13), u("<a:1>x") },
        TextCase { "zero byte first", QByteArray("\0<a:1>x", 7), u("") },
        TextCase { "UTF-8 kept", "<a:1>\xC3\xA9\xF0\x9F\x93\xBB", u("<a:1>\u00E9\U0001F4FB") },
        TextCase { "byte order mark kept", "\xEF\xBB\xBFx", QString(QChar(0xFEFF)) + u("x") },
        TextCase { "invalid byte", "<a:1>\xFF", std::nullopt },
        TextCase { "sequence cut by the end", "<a:1>x\xE2\x82", std::nullopt },
        TextCase { "overlong encoding", "\xC0\xAF", std::nullopt },
        TextCase { "encoded surrogate", "\xED\xA0\x80", std::nullopt }),
    qm::test::CaseLabel());

// The fields are given in text order, including those found inside a parameter text, such as
// "xcvrfreq".
struct CommandsCase {
    const char* what;
    QList<CommanderField> fields;
    QList<CatCommand> expected;
};

class CollectCommands : public ::testing::TestWithParam<CommandsCase> { };

TEST_P(CollectCommands, Pairs)
{
    EXPECT_EQ(qm::collectCommands(GetParam().fields), GetParam().expected) << GetParam().what;
}

// A "parameters" field completes the latest "command" field before it. With CmdTX, CmdRX,
// parameters, the second name replaces the first and CmdRX alone comes out. Parameters with no
// command before them, or a command with none after it, give nothing.
INSTANTIATE_TEST_SUITE_P(Table, CollectCommands,
    ::testing::Values(CommandsCase { "one command", { { u("command"), u("CmdGetFreq") }, { u("parameters"), u("") } },
                          { { u("CmdGetFreq"), u("") } } },
        CommandsCase { "two commands, inner fields passed over",
            { { u("command"), u("CmdSetFreq") }, { u("parameters"), u("<xcvrfreq:1>7") }, { u("xcvrfreq"), u("7") },
                { u("command"), u("CmdGetFreq") }, { u("parameters"), u("") } },
            { { u("CmdSetFreq"), u("<xcvrfreq:1>7") }, { u("CmdGetFreq"), u("") } } },
        CommandsCase { "command without parameters, then a whole one",
            { { u("command"), u("CmdTX") }, { u("command"), u("CmdRX") }, { u("parameters"), u("") } },
            { { u("CmdRX"), u("") } } },
        CommandsCase { "command last", { { u("parameters"), u("") }, { u("command"), u("CmdTX") } }, {} },
        CommandsCase { "names compared exactly", { { u("Command"), u("CmdTX") }, { u("parameters"), u("") } }, {} },
        CommandsCase { "no fields", {}, {} }),
    qm::test::CaseLabel());

struct IncompleteCase {
    const char* what;
    QString text;
    // Index of the opening bracket of the command that more input could still complete, or no
    // value if there is nothing to wait for.
    std::optional<qsizetype> start;
};

class IncompleteCommand : public ::testing::TestWithParam<IncompleteCase> { };

// Lengths decide what is complete. The value "<xcvrfreq:10> 7,074.000" has 13 + 10 = 23
// characters, as its tag says; cut after " 7,0" it has 17, so the command starting at 0 is
// unfinished. A bracket that lies inside a counted value does not open a command.
TEST_P(IncompleteCommand, Start)
{
    EXPECT_EQ(qm::incompleteCommandStart(GetParam().text), GetParam().start) << GetParam().what;
}

// "<command:10>CmdGetFreq<parameters:0>" is 36 characters; every cut of a burst of such commands.
INSTANTIATE_TEST_SUITE_P(Table, IncompleteCommand,
    ::testing::Values(IncompleteCase { "whole command", u("<command:10>CmdGetFreq<parameters:0>"), std::nullopt },
        IncompleteCase { "no command at all", u("hello"), std::nullopt },
        IncompleteCase { "empty text", u(""), std::nullopt },
        IncompleteCase { "lone opening bracket", u("<command:10>CmdGetFreq<parameters:0><"), 36 },
        IncompleteCase { "command tag cut", u("<command:10>CmdGetFreq<parameters:0><comm"), 36 },
        IncompleteCase {
            "command tag cut before its closing bracket", u("<command:10>CmdGetFreq<parameters:0><command:10"), 36 },
        IncompleteCase { "name cut", u("<command:10>CmdGetFreq<parameters:0><command:10>CmdG"), 36 },
        IncompleteCase {
            "parameters tag not yet there", u("<command:10>CmdGetFreq<parameters:0><command:5>CmdTX"), 36 },
        IncompleteCase { "parameters tag cut", u("<command:10>CmdGetFreq<parameters:0><command:5>CmdTX<param"), 36 },
        IncompleteCase { "parameters cut", u("<command:10>CmdSetFreq<parameters:23><xcvrfreq:10> 7,0"), 0 },
        IncompleteCase {
            "parameters whole", u("<command:10>CmdSetFreq<parameters:23><xcvrfreq:10> 7,074.000"), std::nullopt },
        IncompleteCase { "a tag inside a whole value is no new command", u("<command:10>CmdGetFreq<parameters:3><ab"),
            std::nullopt },
        IncompleteCase {
            "text after the name that no parameters tag begins", u("<command:10>CmdGetFreqxyz"), std::nullopt },
        IncompleteCase { "another tag follows the name", u("<command:10>CmdGetFreq<other:1>x"), std::nullopt }),
    qm::test::CaseLabel());

TEST(CommandPieces, CutOnlyWhereACommandBegins)
{
    const QString command = u("<command:10>CmdGetFreq<parameters:0>");
    // 300 commands of 36 characters: more than two pieces' worth.
    const QString burst = command.repeated(300);
    const QList<QStringView> pieces = qm::commandPieces(burst);
    ASSERT_GT(pieces.size(), 2);
    QString joined;
    for (const QStringView piece : pieces) {
        EXPECT_LE(piece.size(), qm::kCommandPieceLength);
        EXPECT_TRUE(piece.startsWith(command));
        // Beginning with a whole command and being a multiple of 36 long together show that the
        // cut fell between two commands.
        EXPECT_EQ(piece.size() % command.size(), 0);
        joined += piece;
    }
    EXPECT_EQ(joined, burst);

    // Without a command tag, a long stretch is cut at the length, never inside a surrogate pair.
    const QString astral = QString(qm::kCommandPieceLength - 1, QLatin1Char('x')) + u("\U0001F4FB") + u("y");
    // The astral character takes two units, the first of them the last that would fit. Cutting at
    // the full length would part them, so the first piece ends one unit early and the pair moves
    // to the second.
    const QList<QStringView> cut = qm::commandPieces(astral);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_EQ(cut[0].size(), qm::kCommandPieceLength - 1);
    EXPECT_EQ(cut[1], u("\U0001F4FB") + u("y"));

    // A text that fits is one piece; so is the empty text.
    EXPECT_EQ(qm::commandPieces(command), QList<QStringView>({ QStringView(command) }));
    // One empty piece rather than none, so a loop over the pieces still runs once.
    EXPECT_EQ(qm::commandPieces(QString()).size(), 1);
}
