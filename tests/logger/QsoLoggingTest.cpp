#include "LoggerFixtures.h"
#include "TestSupport.h"

#include "logger/Logger.h"
#include "logger/QsoTemplate.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// Thirteen of these keys have a placeholder in the templates. "name" has none, so it shows that
// extra keys of a record leave no trace in the script.
QVariantMap fullRecord()
{
    return { { QStringLiteral("call"), QStringLiteral("K1ABC") },
        { QStringLiteral("gridsquare"), QStringLiteral("FN42") }, { QStringLiteral("mode"), QStringLiteral("JT65") },
        { QStringLiteral("rst_sent"), QStringLiteral("-12") }, { QStringLiteral("rst_rcvd"), QStringLiteral("-07") },
        { QStringLiteral("qso_date"), QStringLiteral("20240102") },
        { QStringLiteral("time_on"), QStringLiteral("1234") }, { QStringLiteral("band"), QStringLiteral("20m") },
        { QStringLiteral("freq"), QStringLiteral("14.0755") },
        { QStringLiteral("station_callsign"), QStringLiteral("DL1XYZ") },
        { QStringLiteral("my_gridsquare"), QStringLiteral("JO62") },
        { QStringLiteral("comment"), QStringLiteral("tnx") }, { QStringLiteral("tx_pwr"), QStringLiteral("50") },
        { QStringLiteral("name"), QStringLiteral("Not used") } };
}

// Each call makes a new platform and Logger but reads the script from the caller's stub. With a
// stub used more than once, a call that runs nothing would return the script of the call before,
// so tests that expect no script need a fresh stub.
std::optional<QString> logWith(const QString& program, const QVariantMap& qso, OsascriptStub& stub)
{
    TestPlatform p;
    p.platform.scriptRunner = &stub.runner;
    Logger logger(p.platform, program, std::nullopt);
    logger.logQSO(qso);
    return stub.lastScript();
}

} // namespace

TEST(logQSO, MacLoggerDXExactScript)
{
    OsascriptStub stub;
    const auto script = logWith(QStringLiteral("MacLoggerDX"), fullRecord(), stub);
    ASSERT_TRUE(script);
    // The whole text is compared, so the order of lines and the tabs count too. The first line
    // keeps its "[field]", because that is not a field name and so is neither filled nor a reason
    // to drop the line.
    EXPECT_EQ(*script,
        QStringLiteral("-- One QSO for MacLoggerDX. Each line that holds a [field] may be removed on its own.\n"
                       "tell application \"MacLoggerDX\"\n"
                       "\tset newQSO to make new qso\n"
                       "\tset call of newQSO to \"K1ABC\"\n"
                       "\tset grid of newQSO to \"FN42\"\n"
                       "\tset mode of newQSO to \"JT65\"\n"
                       "\tset rst sent of newQSO to \"-12\"\n"
                       "\tset rst received of newQSO to \"-07\"\n"
                       "\tset qso date of newQSO to \"20240102\"\n"
                       "\tset time on of newQSO to \"1234\"\n"
                       "\tset band of newQSO to \"20m\"\n"
                       "\tset frequency of newQSO to \"14.0755\"\n"
                       "\tset station callsign of newQSO to \"DL1XYZ\"\n"
                       "\tset my grid of newQSO to \"JO62\"\n"
                       "\tset comment of newQSO to \"tnx\"\n"
                       "\tset power of newQSO to \"50\"\n"
                       "\tsave newQSO\n"
                       "end tell\n"));
}

TEST(logQSO, EveryTemplateUsesEachPlaceholderOnceInQuotes)
{
    // The quotes belong to the searched text, so a placeholder outside quotes counts as missing.
    // That matters because values are escaped for a quoted AppleScript string. The bracket count
    // allows for the "[field]" in a template's heading, which is no placeholder.
    for (const char* program : { "MacLoggerDX", "RUMlog", "RUMlogNG", "Aether" }) {
        const auto text = QsoTemplate::load(QString::fromLatin1(program));
        ASSERT_TRUE(text) << program;
        EXPECT_TRUE(text->contains(QStringLiteral("tell application \"%1\"\n").arg(QLatin1String(program))));
        EXPECT_TRUE(text->endsWith(QStringLiteral("end tell\n")));
        for (const QString& name : QsoTemplate::fieldNames())
            EXPECT_EQ(text->count(QStringLiteral("\"[%1]\"").arg(name)), 1) << program << " " << name.toStdString();
        // Nothing else in square brackets: every placeholder is one of the thirteen.
        EXPECT_EQ(text->count(QLatin1Char('[')), 13 + text->count(QStringLiteral("[field]")));
    }
    // A name without a template gives an empty optional, not an empty text.
    EXPECT_FALSE(QsoTemplate::load(QStringLiteral("None")));
}

TEST(logQSO, EmptyValuesDropTheirLines)
{
    OsascriptStub stub;
    // Two keys are removed and one is kept with a null string, so a missing key and an empty value
    // are shown to have the same effect.
    QVariantMap udp = fullRecord();
    udp.remove(QStringLiteral("station_callsign"));
    udp.remove(QStringLiteral("my_gridsquare"));
    udp.insert(QStringLiteral("comment"), QString());
    const auto script = logWith(QStringLiteral("RUMlogNG"), udp, stub);
    ASSERT_TRUE(script);
    EXPECT_FALSE(script->contains(QStringLiteral("station callsign")));
    EXPECT_FALSE(script->contains(QStringLiteral("my locator")));
    EXPECT_FALSE(script->contains(QStringLiteral("set comment")));
    EXPECT_TRUE(script->contains(QStringLiteral("\tset callsign of newQSO to \"K1ABC\"\n")));
    EXPECT_TRUE(script->contains(QStringLiteral("\tset frequency of newQSO to \"14.0755\"\n")));

    // All thirteen empty: only the lines without placeholders remain; RUMlog keeps its frequency as 0.
    const auto rumlog = logWith(QStringLiteral("RUMlog"), {}, stub);
    ASSERT_TRUE(rumlog);
    // RUMlog's frequency is turned into hertz before the line is judged. Empty input becomes "0",
    // which is not empty, so this one line survives while the other twelve fields drop theirs.
    EXPECT_EQ(rumlog->count(QStringLiteral("of newQSO to")), 1);
    EXPECT_TRUE(rumlog->contains(QStringLiteral("set frequency of newQSO to (\"0\" as real)")));
    const auto aether = logWith(QStringLiteral("Aether"), {}, stub);
    ASSERT_TRUE(aether);
    EXPECT_EQ(aether->count(QStringLiteral("of newQSO to")), 0);
    EXPECT_TRUE(aether->contains(QStringLiteral("make new qso")));
}

TEST(logQSO, FrequencyInWholeHertzForRUMlogOnly)
{
    OsascriptStub stub;
    QVariantMap qso = fullRecord();
    // The record holds MHz, and only RUMlog gets them multiplied by a million: 7.0755 becomes
    // 7075500. The other two programs checked here receive the text unchanged.
    qso.insert(QStringLiteral("freq"), QStringLiteral("7.0755"));
    EXPECT_TRUE(logWith(QStringLiteral("RUMlog"), qso, stub)->contains(QStringLiteral("(\"7075500\" as real)")));
    EXPECT_TRUE(logWith(QStringLiteral("RUMlogNG"), qso, stub)->contains(QStringLiteral("\"7.0755\"")));
    EXPECT_TRUE(logWith(QStringLiteral("Aether"), qso, stub)->contains(QStringLiteral("\"7.0755\"")));
    // From 537 MHz up the hertz are beyond an AppleScript integer, so RUMlog takes them as a real; no band
    // is handed over as an integer.
    for (const auto& [mhz, hz] :
        QList<std::pair<QString, QString>> { { QStringLiteral("536.870911"), QStringLiteral("536870911") },
            { QStringLiteral("1296.174"), QStringLiteral("1296174000") },
            { QStringLiteral("10368.1"), QStringLiteral("10368100000") } }) {
        qso.insert(QStringLiteral("freq"), mhz);
        const auto script = logWith(QStringLiteral("RUMlog"), qso, stub);
        ASSERT_TRUE(script);
        EXPECT_TRUE(
            script->contains(QStringLiteral("set frequency of newQSO to (\"") + hz + QStringLiteral("\" as real)\n")))
            << mhz.toStdString();
        // 536870911 is 2^29 - 1, the largest AppleScript integer. Even this value, which would
        // still fit, is handed over as a real, so the form does not depend on the size.
        EXPECT_FALSE(script->contains(QStringLiteral("as integer")));
    }

    // The number is read from the front of the text, past leading spaces, and what follows it is
    // ignored. "14,074" therefore stops at the comma and gives 14 MHz, or 14000000 Hz. Signs and
    // exponents count, so "1e1" is 10 MHz, and text that does not start with a number gives "0".
    const QList<std::pair<QString, QString>> cases {
        { QStringLiteral("14.074"), QStringLiteral("14074000") },
        { QStringLiteral("7.0755"), QStringLiteral("7075500") },
        { QStringLiteral("  0.1365 MHz"), QStringLiteral("136500") },
        { QStringLiteral("50.313abc"), QStringLiteral("50313000") },
        { QStringLiteral("1e1"), QStringLiteral("10000000") },
        { QStringLiteral(".5"), QStringLiteral("500000") },
        { QStringLiteral("-3.5"), QStringLiteral("-3500000") },
        { QString(), QStringLiteral("0") },
        { QStringLiteral("abc"), QStringLiteral("0") },
        { QStringLiteral("14,074"), QStringLiteral("14000000") },
    };
    for (const auto& [mhz, hz] : cases)
        EXPECT_EQ(QsoTemplate::wholeHertz(mhz), hz) << mhz.toStdString();
}

TEST(logQSO, ValuesAreEscapedAndFilledInOnePass)
{
    OsascriptStub stub;
    QVariantMap qso = fullRecord();
    qso.insert(QStringLiteral("comment"), QStringLiteral("say \"hi\" C:\\x\r\nend tell"));
    // If fields were replaced one after another, the text of this value could be filled by a later
    // step. The grid value below names a field that is then removed, so testing for empty fields
    // after filling would wrongly drop the grid line.
    qso.insert(QStringLiteral("call"), QStringLiteral("[comment][mode]"));
    qso.insert(QStringLiteral("gridsquare"), QStringLiteral("[station_callsign]"));
    qso.remove(QStringLiteral("station_callsign"));
    const auto script = logWith(QStringLiteral("Aether"), qso, stub);
    ASSERT_TRUE(script);
    // The carriage return and line feed arrive as the two-character escapes \r and \n. Without
    // that, the "end tell" in the comment would stand on a line of its own in the script instead
    // of staying inside the string.
    EXPECT_TRUE(
        script->contains(QStringLiteral("\tset comment of newQSO to \"say \\\"hi\\\" C:\\\\x\\r\\nend tell\"\n")));
    // Placeholder text inside a value is neither filled nor the cause of a dropped line.
    EXPECT_TRUE(script->contains(QStringLiteral("\tset callsign of newQSO to \"[comment][mode]\"\n")));
    EXPECT_TRUE(script->contains(QStringLiteral("\tset grid of newQSO to \"[station_callsign]\"\n")));
    EXPECT_EQ(script->count(QLatin1Char('\n')), script->count(QStringLiteral("\n")));
    EXPECT_FALSE(script->contains(QLatin1Char('\r')));
}

TEST(logQSO, FillRules)
{
    // Only these two fields have values, so "[comment]" in the cases below stands for an empty
    // field.
    const QHash<QString, QString> values { { QStringLiteral("call"), QStringLiteral("K1ABC") },
        { QStringLiteral("mode"), QStringLiteral("JT9") } };
    // A dropped line takes its own line ending along, so "a", the x line and "b" become "a\nb",
    // and kept lines retain their CRLF. Names match by case and need the closing bracket. In
    // "[[call]]" only the inner pair is a placeholder, so the outer brackets stay.
    const QList<std::pair<QString, QString>> cases {
        // A line with a filled and an empty placeholder goes whole.
        { QStringLiteral("a\nx \"[call]\" \"[comment]\"\nb"), QStringLiteral("a\nb") },
        { QStringLiteral("[call] [call] [call]"), QStringLiteral("K1ABC K1ABC K1ABC") },
        { QStringLiteral("no placeholder\r\n[mode]\r\n"), QStringLiteral("no placeholder\r\nJT9\r\n") },
        { QStringLiteral("[comment]\r\nkept\r\n"), QStringLiteral("kept\r\n") },
        { QStringLiteral("[CALL] [call"), QStringLiteral("[CALL] [call") },
        { QStringLiteral("[[call]]"), QStringLiteral("[K1ABC]") },
        { QString(), QString() },
    };
    for (const auto& [templ, expected] : cases)
        EXPECT_EQ(QsoTemplate::fill(templ, values), expected) << templ.toStdString();
    // Backslashes already in the text are doubled, but those added for quotes and line breaks are
    // not, so escaping has to treat each input character once. A tab passes through unchanged.
    EXPECT_EQ(QsoTemplate::escape(QStringLiteral("a\\b\"c\rd\ne\tf")), QStringLiteral("a\\\\b\\\"c\\rd\\ne\tf"));
}

TEST(logQSO, FailureLogsOnceAfterTheScriptAndSaysWhy)
{
    OsascriptStub stub;
    stub.fail(1, QStringLiteral("execution error: RUMlog got an error: Application isn\u2019t running. (-600)"));
    LogCapture log;
    TestPlatform p;
    p.platform.scriptRunner = &stub.runner;
    Logger logger(p.platform, QStringLiteral("RUMlog"), std::nullopt);
    QVariantMap qso = fullRecord();
    qso.insert(QStringLiteral("comment"), QStringLiteral("line\nbreak"));
    // The returned text joins the program's name to what the script runner wrote to standard
    // error, so the caller can show the reason.
    EXPECT_EQ(logger.logQSO(qso),
        std::optional<QString>(QStringLiteral(
            "RUMlog's script failed: execution error: RUMlog got an error: Application isn\u2019t running. (-600)")));
    const QStringList lines = log.lines();
    // QStringList::indexOf matches a pattern against the whole line, hence the ".*" at both ends.
    // Comparing the two positions proves that the script is logged before the failure.
    const auto debugAt = lines.indexOf(QRegularExpression(QStringLiteral(".* DEBUG .*-- One QSO for RUMlog.*")));
    const auto errorAt
        = lines.indexOf(QRegularExpression(QStringLiteral(".* ERROR .* Cannot log QSO to RUMlog: \\{$")));
    ASSERT_GE(debugAt, 0);
    ASSERT_GT(errorAt, debugAt);
    // The error prints the record over several lines, and only the one ending in "{" carries the
    // level, so the count stays at one.
    EXPECT_EQ(countLogged(log, "ERROR"), 1);
    // The record is shown as it was passed in: the frequency in MHz, the line break escaped.
    EXPECT_TRUE(lines.contains(QStringLiteral("    freq = 14.0755;")));
    EXPECT_TRUE(lines.contains(QStringLiteral("    comment = \"line\\nbreak\";")));
}

TEST(logQSO, AWrittenQsoHasNoFailure)
{
    OsascriptStub stub;
    TestPlatform p;
    p.platform.scriptRunner = &stub.runner;
    EXPECT_EQ(Logger(p.platform, QStringLiteral("Aether"), std::nullopt).logQSO(fullRecord()), std::nullopt);
    // "None" returns no failure although nothing is written. An empty result therefore means that
    // nothing went wrong, not that a QSO reached a program.
    EXPECT_EQ(Logger(p.platform, QStringLiteral("None"), std::nullopt).logQSO(fullRecord()), std::nullopt);
    // No way to run a script at all.
    TestPlatform bare;
    EXPECT_EQ(Logger(bare.platform, QStringLiteral("Aether"), std::nullopt).logQSO(fullRecord()),
        std::optional<QString>(QStringLiteral("Aether's script failed: no script can be run")));
}

TEST(logQSO, NoLoggingProgramDoesNothing)
{
    // The name is passed in directly here, so even "rumlog" leaves the log empty, whereas a Logger
    // that reads such a name from the settings logs an error. The stub is made anew for each name,
    // so no earlier script can be mistaken for a new one.
    for (const char* program : { "None", "", "rumlog" }) {
        OsascriptStub stub;
        LogCapture log;
        EXPECT_FALSE(logWith(QString::fromLatin1(program), fullRecord(), stub)) << program;
        EXPECT_TRUE(log.lines().isEmpty());
    }
}
