/*
 * Drives CommandDispatch directly, with a FakeLogger that records its calls, and checks both the
 * reply and the logger calls a command leads to. The dispatch is given a function that returns the
 * current logger, not the logger itself, which lets the later tests replace it during a call or
 * leave it out. The table uses a new dispatch per row. The transmit tests send a series of
 * commands through one dispatch, because the on/off state and the warning carry over from command
 * to command.
 */
#include "CaseName.h"
#include "FakeLogger.h"

#include "cat/CommandDispatch.h"

#include <gtest/gtest.h>

#include <memory>

using qm::CatCommand;
using qm::CommandDispatch;
using qm::test::FakeLogger;

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

struct DispatchCase {
    const char* what;
    CatCommand command;
    // An empty reply is what set commands and unknown commands give.
    QString reply;
    // Expected logger calls in order, with the argument in brackets. An empty list says that the
    // logger was not touched at all.
    QStringList calls;
    // What the logger answers to getMode(). Having a default, it is left out in rows that do not
    // need another mode.
    QString mode = u("DATA-U");
};

} // namespace

class Dispatch : public ::testing::TestWithParam<DispatchCase> { };

TEST_P(Dispatch, RepliesAndCalls)
{
    const DispatchCase& c = GetParam();
    auto logger = std::make_shared<FakeLogger>(c.mode);
    // The lambda holds its own reference to the logger, and the test keeps one to read the calls
    // afterwards.
    CommandDispatch dispatch([logger] { return logger; });
    EXPECT_EQ(dispatch.processCommand(c.command), c.reply) << c.what;
    EXPECT_EQ(logger->calls(), c.calls) << c.what;
}

// The number in a reply counts UTF-16 units: "FT" plus one astral character is 2 + 2 = 4, although
// it is six bytes in UTF-8. Values are handed on unchanged, so " 7,076.000" keeps its space and
// comma. Two fields of the same name lead to two calls, in text order. Command and field names
// must match exactly, and a mismatch gives neither a reply nor a call.
INSTANTIATE_TEST_SUITE_P(Table, Dispatch,
    ::testing::Values(DispatchCase { "frequency question", { u("CmdGetFreq"), u("") }, u("<CmdFreq:8>14074000"),
                          { u("getRxFrequency()") } },
        DispatchCase { "CmdSendFreq is the same, parameters ignored", { u("CmdSendFreq"), u("<xcvrfreq:1>7") },
            u("<CmdFreq:8>14074000"), { u("getRxFrequency()") } },
        DispatchCase {
            "transmit frequency", { u("CmdSendTXFreq"), u("") }, u("<CmdTXFreq:4>.000"), { u("getTxFrequency()") } },
        DispatchCase { "CmdGetTXFreq answered like CmdSendTXFreq", { u("CmdGetTXFreq"), u("") }, u("<CmdTXFreq:4>.000"),
            { u("getTxFrequency()") } },
        DispatchCase { "split", { u("CmdSendSplit"), u("") }, u("<CmdSplit:3>OFF"), { u("getSplit()") } },
        DispatchCase { "mode DATA-U", { u("CmdSendMode"), u("") }, u("<CmdMode:6>DATA-U"), { u("getMode()") } },
        DispatchCase { "empty value", { u("CmdSendMode"), u("") }, u("<CmdMode:0>"), { u("getMode()") }, u("") },
        DispatchCase { "nine ASCII characters", { u("CmdSendMode"), u("") }, u("<CmdMode:9>ABCDEFGHI"),
            { u("getMode()") }, u("ABCDEFGHI") },
        DispatchCase { "astral character counts two units", { u("CmdSendMode"), u("") }, u("<CmdMode:4>FT\U0001F4FB"),
            { u("getMode()") }, u("FT\U0001F4FB") },
        DispatchCase { "frequency as WSJT-X sends it", { u("CmdSetFreq"), u("<xcvrfreq:10> 7,076.000") }, u(""),
            { u("setRxFrequency( 7,076.000)") } },
        DispatchCase { "two xcvrfreq fields, in text order",
            { u("CmdSetFreq"), u("<xcvrfreq:5>7.074<xcvrfreq:6>14.074") }, u(""),
            { u("setRxFrequency(7.074)"), u("setRxFrequency(14.074)") } },
        DispatchCase { "xcvrmode before xcvrfreq",
            { u("CmdSetFreqMode"), u("<xcvrmode:6>DATA-U<xcvrfreq:10>14,074.000") }, u(""),
            { u("setMode(DATA-U)"), u("setRxFrequency(14,074.000)") } },
        DispatchCase { "DATA-U as field 1", { u("CmdSetMode"), u("<1:6>DATA-U") }, u(""), { u("setMode(DATA-U)") } },
        DispatchCase { "field names compared exactly", { u("CmdSetFreq"), u("<XCVRFREQ:5>7.074") }, u(""), {} },
        DispatchCase { "empty parameter text", { u("CmdSetFreq"), u("") }, u(""), {} },
        DispatchCase { "empty value is handed over", { u("CmdSetSplit"), u("<1:0>") }, u(""), { u("setSplit()") } },
        DispatchCase { "transmit frequency set", { u("CmdSetTXFreq"), u("<xcvrfreq:6>14.075") }, u(""),
            { u("setTxFrequency(14.075)") } },
        DispatchCase { "CmdTX ignores its fields", { u("CmdTX"), u("<1:2>ON<xcvrfreq:1>7") }, u(""), { u("setTX()") } },
        DispatchCase { "CmdRX", { u("CmdRX"), u("") }, u(""), { u("setRX()") } },
        DispatchCase { "case-different command name is unknown", { u("cmdTX"), u("") }, u(""), {} },
        DispatchCase { "CmdTx is not CmdTX", { u("CmdTx"), u("") }, u(""), {} },
        DispatchCase { "leading space is unknown", { u(" CmdTX"), u("") }, u(""), {} },
        DispatchCase { "case-different question is unknown", { u("cmdgetfreq"), u("") }, u(""), {} },
        DispatchCase { "unknown command", { u("CmdFoo"), u("<1:1>x") }, u(""), {} }),
    qm::test::CaseLabel());

TEST(DispatchTransmitState, CmdSendTxReportsTheLastCarriedOutSwitch)
{
    auto logger = std::make_shared<FakeLogger>();
    CommandDispatch dispatch([logger] { return logger; });
    const auto state = [&dispatch](const char* name) { return dispatch.processCommand({ u(name), u("") }); };

    // Before any switch the state is off.
    EXPECT_EQ(state("CmdSendTx"), u("<CmdTX:3>OFF"));
    dispatch.processCommand({ u("CmdTX"), u("") });
    EXPECT_EQ(state("CmdSendTx"), u("<CmdTX:2>ON"));
    EXPECT_EQ(state("CmdSendTX"), u("<CmdTX:2>ON"));
    EXPECT_EQ(state("CmdSendtx"), u("<CmdTX:2>ON"));
    EXPECT_EQ(state("CmdSendtX"), u("<CmdTX:2>ON"));
    // Only the last two letters may differ in case.
    EXPECT_EQ(state("cmdSendTx"), u(""));
    EXPECT_EQ(state("CmdSendTxx"), u(""));
    dispatch.processCommand({ u("CmdRX"), u("") });
    EXPECT_EQ(state("CmdSendTx"), u("<CmdTX:3>OFF"));
    // The questions left no calls: the state is answered from what the dispatch remembers, without
    // asking the logger.
    EXPECT_EQ(logger->calls(), QStringList({ u("setTX()"), u("setRX()") }));
}

TEST(DispatchTransmitState, AFailedSwitchLeavesTheStateAndWarnsUntilASwitchSucceeds)
{
    // The second argument is the program name that appears in the warnings.
    auto logger = std::make_shared<FakeLogger>(u("DATA-U"), u("RUMlog"));
    CommandDispatch dispatch([logger] { return logger; });
    const QString rxWarning = u("Cannot set RX in RUMlog: the radio may be transmitting");
    const QString txWarning = u("Cannot set TX in RUMlog: the radio may be transmitting");
    struct Step {
        const char* command;
        bool txFails, rxFails;
        QString reply;
        // The fault handle() must report with this step's reply; no value means no warning is
        // standing.
        std::optional<QString> warning;
    };
    // The order of the steps matters, since each starts from the state the one before it left.
    // After the failed CmdRX the answer stays ON and the RX warning stands, even on a frequency
    // question. The failed CmdTX replaces the warning's text but not the state. The successful
    // CmdRX then clears the warning and turns the answer to OFF.
    const QList<Step> steps {
        { "CmdSendTx", false, false, u("<CmdTX:3>OFF"), std::nullopt },
        { "CmdTX", false, false, u(""), std::nullopt },
        { "CmdSendTx", false, false, u("<CmdTX:2>ON"), std::nullopt },
        // The TX-off script fails: the logging program may still be transmitting, and every later answer
        // says so until a switch succeeds.
        { "CmdRX", false, true, u(""), rxWarning },
        { "CmdSendTx", false, true, u("<CmdTX:2>ON"), rxWarning },
        { "CmdGetFreq", false, true, u("<CmdFreq:8>14074000"), rxWarning },
        { "CmdTX", true, true, u(""), txWarning },
        { "CmdSendTx", true, true, u("<CmdTX:2>ON"), txWarning },
        { "CmdRX", false, false, u(""), std::nullopt },
        { "CmdSendTx", false, false, u("<CmdTX:3>OFF"), std::nullopt },
        // A failed TX-on leaves the transmitter off as far as the logging program got.
        { "CmdTX", true, false, u(""), txWarning },
        { "CmdSendTx", true, false, u("<CmdTX:3>OFF"), txWarning },
    };
    for (const Step& step : steps) {
        // Set anew before each command, so a failure lasts exactly as long as the table says.
        logger->failSwitches(step.txFails, step.rxFails);
        const qm::CommandResult result = dispatch.handle({ u(step.command), u("") });
        EXPECT_EQ(result.reply, step.reply) << step.command;
        EXPECT_EQ(result.transmitFault, step.warning) << step.command;
    }
}

TEST(DispatchLogger, EachCallTakesTheCurrentLoggerAndAReplacedOneLivesUntilItsCallReturns)
{
    std::shared_ptr<FakeLogger> current = std::make_shared<FakeLogger>();
    // Watches the first logger without keeping it alive, so that expired() can show when the last
    // reference went.
    std::weak_ptr<FakeLogger> first = current;
    auto second = std::make_shared<FakeLogger>();
    // The settings change that replaces the Logger lands while the first one is still working.
    current->duringCall = [&current, second] { current = second; };
    CommandDispatch dispatch([&current]() -> std::shared_ptr<qm::Logger> { return current; });

    dispatch.processCommand({ u("CmdSetFreq"), u("<xcvrfreq:5>7.074<xcvrfreq:6>14.074") });
    EXPECT_TRUE(first.expired());
    // The first field, 7.074, went to the logger that was replaced meanwhile; the second field
    // asked for the current one again and reached the new logger.
    EXPECT_EQ(second->calls(), QStringList({ u("setRxFrequency(14.074)") }));
}

TEST(DispatchLogger, WithoutALoggerQuestionsStillGetAnAnswer)
{
    CommandDispatch dispatch([] { return std::shared_ptr<qm::Logger>(); });
    // The peer gets a reply with an empty value instead of silence.
    EXPECT_EQ(dispatch.processCommand({ u("CmdGetFreq"), u("") }), u("<CmdFreq:0>"));
    EXPECT_EQ(dispatch.processCommand({ u("CmdTX"), u("") }), u(""));
    // With no logger the CmdTX before this was not carried out, so the state is still off.
    EXPECT_EQ(dispatch.processCommand({ u("CmdSendTx"), u("") }), u("<CmdTX:3>OFF"));
}
