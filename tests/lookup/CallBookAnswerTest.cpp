/*
 * Turns short XML answers of the two call book services into CallBookAnswer objects and compares
 * what they report: the station map, the session key, the error text and the two flags for a key
 * element and a reported error. Answers come from parse(), which takes the XML and the service,
 * because element names and value rules differ between the services while the keys of the station
 * map are shared. The table tests state their rules row by row, with a null pointer or a flag for
 * what has to be absent. No network is used and the tests share no state, so their order does not
 * matter.
 */
#include "lookup/CallBookAnswer.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

CallBookAnswer parse(const QByteArray& xml, CallBookService service)
{
    QDomDocument document;
    // EXPECT is used because ASSERT needs a function that returns void. A malformed literal is
    // therefore reported with its text and the test goes on with whatever the document holds.
    EXPECT_TRUE(document.setContent(xml)) << xml.constData();
    return CallBookAnswer(document, service);
}

TEST(CallBookAnswerTest, MapsQrzStationRecord)
{
    // The blanks around the name are dropped, while the tab inside it is kept and starts a new
    // word, so the raw tab in this literal has to stay a tab.
    const auto answer = parse(R"(<?xml version="1.0"?>
<QRZDatabase version="1.33"><Callsign>
  <call>W1AW</call><fname> JOHN PAUL	jONES </fname><state>CT</state><eqsl>10</eqsl>
  <cqzone>5</cqzone><ituzone>8</ituzone><lotw>0</lotw><iota></iota><grid>fn31pr</grid>
</Callsign><Session><Key>k1</Key></Session></QRZDatabase>)",
        CallBookService::QRZ);
    // The whole map is compared, so an extra key fails as well: the call is not part of it and a
    // lotw of 0 adds nothing. An empty iota does give a key with an empty value, and fn31pr is cut
    // to four characters in upper case.
    EXPECT_EQ(answer.station(),
        (QVariantMap { { QStringLiteral("Name"), QStringLiteral("John Paul\tJones") },
            { QStringLiteral("State"), QStringLiteral("CT") }, { QStringLiteral("eQSL"), QStringLiteral("eQSL") },
            { QStringLiteral("CQ"), QStringLiteral("5") }, { QStringLiteral("ITU"), QStringLiteral("8") },
            { QStringLiteral("IOTA"), QString() }, { QStringLiteral("Grid"), QStringLiteral("FN31") } }));
}

TEST(CallBookAnswerTest, MapsHamqthStationRecord)
{
    // HamQTH differs from QRZ in its values too: Y is the yes mark, and the nick keeps its lower
    // case. The state "not found" and the three-character grid give no key.
    const auto answer = parse(R"(<HamQTH version="2.8"><search>
  <callsign>OK2CQR</callsign><nick>john</nick><us_state>not found</us_state><eqsl>Y</eqsl>
  <cq>15</cq><itu>28</itu><lotw>N</lotw><iota>EU-001</iota><grid>fn4</grid>
</search></HamQTH>)",
        CallBookService::HamQTH);
    EXPECT_EQ(answer.station(),
        (QVariantMap { { QStringLiteral("Name"), QStringLiteral("john") },
            { QStringLiteral("eQSL"), QStringLiteral("eQSL") }, { QStringLiteral("CQ"), QStringLiteral("15") },
            { QStringLiteral("ITU"), QStringLiteral("28") }, { QStringLiteral("IOTA"), QStringLiteral("EU-001") } }));
}

TEST(CallBookAnswerTest, FieldRules)
{
    // The lotw rows show that Y is no yes mark for QRZ, and abcdefg shows that a grid is cut to
    // four characters without a check of its pattern. "Not Found" is kept as a name, since just
    // the lower-case "not found" means a missing value.
    const struct {
        const char* field; // QRZ element
        const char* text; // nullptr: empty element
        const char* key;
        const char* value; // nullptr: no key
    } cases[] = {
        { "eqsl", "1", "eQSL", "eQSL" },
        { "eqsl", "0", "eQSL", nullptr },
        { "lotw", "1", "LoTW", "LoTW" },
        { "lotw", "Y", "LoTW", nullptr },
        { "grid", "fn42ab", "Grid", "FN42" },
        { "grid", "abcdefg", "Grid", "ABCD" },
        { "grid", nullptr, "Grid", nullptr },
        { "state", nullptr, "State", "" },
        { "fname", "Not Found", "Name", "Not Found" },
        { "cqzone", "not found", "CQ", nullptr },
        { "iota", "EU-005", "IOTA", "EU-005" },
    };
    for (const auto& c : cases) {
        const QByteArray element = c.text ? QByteArray("<") + c.field + ">" + c.text + "</" + c.field + ">"
                                          : QByteArray("<") + c.field + "/>";
        const auto answer = parse(
            QByteArray("<QRZDatabase><Callsign>" + element + "</Callsign></QRZDatabase>"), CallBookService::QRZ);
        const QVariantMap station = answer.station();
        // A missing key yields an invalid QVariant, which does not equal an empty string, so the
        // State row proves that its key is present.
        if (c.value)
            EXPECT_EQ(station.value(QString::fromLatin1(c.key)), QString::fromLatin1(c.value)) << element.constData();
        else
            EXPECT_FALSE(station.contains(QString::fromLatin1(c.key))) << element.constData();
    }
    EXPECT_TRUE(parse("<QRZDatabase><Session/></QRZDatabase>", CallBookService::QRZ).station().isEmpty());
}

TEST(CallBookAnswerTest, SessionAndErrorRules)
{
    // An empty Error element has no text but still reports an error, so the two last flags can
    // differ. The lower-case phrase "not found" makes a key count as missing and an error as none,
    // while "Not found: XX1XX" stays an error.
    const struct {
        const char* session; // content of <Session>
        bool key; // sessionKey() present
        bool keyElement;
        bool error; // errorText() present
        bool reportsError;
    } cases[] = {
        { "<Key>abc</Key>", true, true, false, false },
        { "<Key></Key><Error></Error>", false, true, false, true },
        { "<Key>not found</Key><Error>Not found: XX1XX</Error>", false, false, true, true },
        { "<Error>XX1XX not found</Error>", false, false, false, false },
        { "<Error>Session Timeout</Error><Key>k2</Key>", true, true, true, true },
    };
    for (const auto& c : cases) {
        const auto answer = parse(
            QByteArray("<QRZDatabase><Session>") + c.session + "</Session></QRZDatabase>", CallBookService::QRZ);
        EXPECT_EQ(answer.sessionKey().has_value(), c.key) << c.session;
        EXPECT_EQ(answer.hasKeyElement(), c.keyElement) << c.session;
        EXPECT_EQ(answer.errorText().has_value(), c.error) << c.session;
        EXPECT_EQ(answer.reportsError(), c.reportsError) << c.session;
    }
    // Only the first child of each name counts, and names compare with their case.
    const auto hamqth = parse("<HamQTH><session><session_id>id1</session_id></session>"
                              "<session><error>x</error></session><Session><error>y</error></Session></HamQTH>",
        CallBookService::HamQTH);
    EXPECT_EQ(hamqth.sessionKey(), QStringLiteral("id1"));
    // The errors in the second session and in the capitalised Session would each turn this true if
    // they were read.
    EXPECT_FALSE(hamqth.reportsError());
}

TEST(CallBookAnswerTest, Capitalises)
{
    EXPECT_EQ(capitalised(QStringLiteral("JOHN PAUL")), QStringLiteral("John Paul"));
    // A line break starts a new word, but a hyphen and an apostrophe do not.
    EXPECT_EQ(capitalised(QStringLiteral("mary-ann\no'neil")), QStringLiteral("Mary-ann\nO'neil"));
    EXPECT_EQ(capitalised(QString()), QString());
}

} // namespace
} // namespace qm
