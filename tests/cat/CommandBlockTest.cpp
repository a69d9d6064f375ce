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
    QByteArray block;
    std::optional<QString> expected;
};

class BlockText : public ::testing::TestWithParam<TextCase> { };

TEST_P(BlockText, Decodes)
{
    EXPECT_EQ(qm::blockText(GetParam().block), GetParam().expected) << GetParam().what;
}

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
        TextCase { "encoded surrogate", "\xED\xA0\x80", std::nullopt }));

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
        CommandsCase { "no fields", {}, {} }));
