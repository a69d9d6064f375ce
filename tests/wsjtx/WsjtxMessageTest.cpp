/*
 * Checks the code that turns WSJT-X datagrams into message structs and back, working from hex
 * literals, a test message builder and captured fixtures. A reader walks one byte array from front
 * to back, so the header has to be read before the body, and each body field in the order it was
 * sent. Reading past the end is not an error: numbers come out as zero and text as empty, which
 * lets a truncated datagram still give a usable struct. The writing side is compared byte for byte
 * with literal datagrams and with the builder's output.
 */
#include "wsjtx/WsjtxMessage.h"
#include "WsjtxFakes.h"
#include "WsjtxMessageBuilder.h"
#include "wsjtx/WsjtxReader.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qm;

namespace {

// Adjacent literals in the tables join before they get here, so a length and its text can sit on
// separate source lines.
QByteArray hex(const char* digits)
{
    return QByteArray::fromHex(digits);
}

} // namespace

TEST(WsjtxReader, NumbersAreBigEndianAndZeroFilledAtTheEnd)
{
    // One unsigned 64-bit column serves all the types. The negative case goes through quint32 on
    // both sides, so -10 is compared as fffffff6 and not as a sign-extended 64-bit value.
    struct Case {
        const char* bytes;
        const char* what;
        quint64 expected;
    } cases[] = {
        { "", "u32", 0 },
        { "1234", "u32", 0x12340000u }, // short read keeps its bytes at the top
        { "fffffff6", "i32", static_cast<quint32>(-10) },
        { "000000070102", "u32", 7 },
        { "0102030405060708", "u64", 0x0102030405060708ull },
        { "01020304", "u64", 0x0102030400000000ull },
        { "ff", "u8", 0xff },
        { "02", "bool", 1 },
        { "00", "bool", 0 },
        { "", "bool", 0 },
    };
    for (const Case& c : cases) {
        // The array is a named local declared before the reader, so it stays alive for as long as
        // the reader is used.
        const QByteArray bytes = hex(c.bytes);
        WsjtxReader r(bytes);
        const QString what = QString::fromLatin1(c.what);
        quint64 got = 0;
        // The last branch takes any label not matched above as a bool, so a new type in the table
        // needs its own branch here.
        if (what == QLatin1String("u32"))
            got = r.readUInt32();
        else if (what == QLatin1String("i32"))
            got = static_cast<quint32>(r.readInt32());
        else if (what == QLatin1String("u64"))
            got = r.readUInt64();
        else if (what == QLatin1String("u8"))
            got = r.readUInt8();
        else
            got = r.readBool() ? 1 : 0;
        EXPECT_EQ(got, c.expected) << c.bytes << " as " << c.what;
    }

    const QByteArray one = hex("3ff0000000000000");
    WsjtxReader f(one);
    // Despite the method's name the field is an eight-byte double: 3ff0000000000000 is 1.0.
    EXPECT_EQ(f.readFloat(), 1.0);
    EXPECT_EQ(f.readFloat(), 0.0); // at the end
    // The second read found nothing left, so the position stays at 8 and does not run past the
    // end.
    EXPECT_EQ(f.consumed(), 8);

    const QByteArray minusTen = hex("fffffff6");
    WsjtxReader i(minusTen);
    EXPECT_EQ(i.readInt32(), -10);
}

TEST(WsjtxReader, TextFields)
{
    struct Case {
        const char* bytes;
        QString text;
        // The count is the four length bytes plus the text bytes really present. A length of 3
        // followed by only e2 82 gives 4 + 2 = 6.
        qsizetype consumed; // by the text field
    } cases[] = {
        { "00000000"
          "aa",
            QString(""), 4 },
        { "ffffffff"
          "aa",
            QString(""), 4 }, // null text: only its length
        { "00000003"
          "414243",
            QStringLiteral("ABC"), 7 },
        { "00000005"
          "4142004344",
            QStringLiteral("AB"), 9 }, // zero byte ends the text, all 5 consumed
        { "00000001"
          "ff",
            QString(""), 5 }, // not UTF-8
        { "00000002"
          "c080",
            QString(""), 6 }, // overlong form
        { "00000003"
          "eda080",
            QString(""), 7 }, // encoded surrogate
        { "00000003"
          "e282",
            QString(""), 6 }, // cut inside a character
        { "00000003"
          "e282ac",
            QStringLiteral("\u20ac"), 7 },
        { "00000010"
          "414243",
            QStringLiteral("ABC"), 7 }, // longer than what is left
        { "fffffffe"
          "4142",
            QStringLiteral("AB"), 6 }, // near 4 GiB: takes what is there
        { "0000", QString(""), 2 },
    };
    for (const Case& c : cases) {
        const QByteArray bytes = hex(c.bytes);
        WsjtxReader r(bytes);
        const QString text = r.readUtf8();
        EXPECT_EQ(text, c.text) << c.bytes;
        // QString compares a null and an empty string as equal, so the check above can't tell them
        // apart. The reader must return empty, never null, even for the ffffffff length.
        EXPECT_FALSE(text.isNull()) << c.bytes;
        EXPECT_EQ(r.consumed(), c.consumed) << c.bytes;
    }

    // A text that ran past the end leaves every later field zero or empty.
    const QByteArray overrun = hex("00001000"
                                   "41424344");
    // The length asks for 0x1000 = 4096 bytes but four are left, so the text takes those four and
    // the reader is then at its end.
    WsjtxReader r(overrun);
    EXPECT_EQ(r.readUtf8(), QStringLiteral("ABCD"));
    EXPECT_EQ(r.readUInt32(), 0u);
    EXPECT_EQ(r.readUtf8(), QString(""));

    const QByteArray abc = hex("414243");
    WsjtxReader s(abc);
    // A zero or negative length gives empty text and leaves the position alone, so the full "ABC"
    // is still there for the last read.
    EXPECT_EQ(s.readString(0), QString(""));
    EXPECT_EQ(s.readString(-5), QString(""));
    EXPECT_EQ(s.consumed(), 0);
    // The largest possible length must be cut to what is left. Adding it to the position first
    // would overflow.
    EXPECT_EQ(s.readString(std::numeric_limits<qint64>::max()), QStringLiteral("ABC"));
}

TEST(WsjtxWriter, BytesAndTheTwoMessagesWeSend)
{
    EXPECT_EQ(bytesFromUInt32(7), hex("00000007"));
    EXPECT_EQ(bytesFromInt32(-10), hex("fffffff6"));
    EXPECT_EQ(bytesFromDouble(1.0), hex("3ff0000000000000"));
    EXPECT_EQ(bytesFromUtf8(QString()), hex("00000000")); // never the null form

    const QByteArray replay = replayDatagram(QStringLiteral("WSJT-X"));
    EXPECT_EQ(replay,
        hex("adbccbda000000020000000700000006"
            "57534a542d58"));
    // Magic, schema, type and text length take four bytes each, and the id takes six: 4 * 4 + 6 =
    // 22.
    EXPECT_EQ(replay.size(), 22);

    // A Reply repeats the Decode it answers, all but the "new" flag: compare with what WSJT-X writes.
    wsjtxmsg::DecodeFields decode;
    // Only four fields are set here. The builder's defaults for id, time and mode have to agree
    // with the record below, or the two datagrams differ.
    decode.snr = -15;
    decode.deltaTime = -0.3;
    decode.deltaFrequency = 1234;
    decode.message = QStringLiteral("CQ DX K1ABC FN42");
    const QVariantMap record { { QStringLiteral("id"), QStringLiteral("WSJT-X") },
        { QStringLiteral("ms_since_midnight"), qlonglong(45240000) }, { QStringLiteral("snr"), qlonglong(-15) },
        { QStringLiteral("dTime"), -0.3 }, { QStringLiteral("dFreq"), qlonglong(1234) },
        { QStringLiteral("mode"), QStringLiteral("#") },
        { QStringLiteral("message"), QStringLiteral("CQ DX K1ABC FN42") } };
    const QByteArray reply = replyDatagram(replyFromRecord(record));
    EXPECT_EQ(reply, wsjtxmsg::reply(decode));
    // The offset skips the 12-byte header, the id's length and six characters, and the four-byte
    // time. The next four bytes are the snr, and -15 is fffffff1.
    EXPECT_EQ(reply.mid(12 + 4 + 6 + 4, 4), hex("fffffff1"));

    // Missing keys and values of another kind read as 0 or empty.
    const QVariantMap odd { { QStringLiteral("snr"), QStringLiteral("-15") }, { QStringLiteral("mode"), 5 } };
    EXPECT_EQ(replyDatagram(replyFromRecord(odd)),
        hex("adbccbda0000000200000004"
            "00000000"
            "00000000"
            "00000000"
            "0000000000000000"
            "00000000"
            "00000000"
            "00000000"));
}

TEST(WsjtxMessage, ReadsWhatWsjtx261Sends)
{
    {
        const QByteArray bytes = test::fixture(QStringLiteral("status.hex"));
        // An empty fixture ends the test here, as the field checks below would have nothing to
        // read.
        ASSERT_FALSE(bytes.isEmpty());
        WsjtxReader r(bytes);
        // The header read leaves the reader at the first body field, so readStatus must follow on
        // the same reader.
        const MessageHeader h = readHeader(r);
        EXPECT_EQ(h.magic, Wsjtx::kMagic);
        EXPECT_EQ(h.schema, 2u);
        EXPECT_EQ(static_cast<MessageType>(h.type), MessageType::Status);
        const StatusMessage s = readStatus(r);
        EXPECT_EQ(s.id, QStringLiteral("WSJT-X"));
        EXPECT_EQ(s.dialFrequency, 14076000u);
        EXPECT_EQ(s.mode, QStringLiteral("JT65"));
        EXPECT_EQ(s.dxCall, QString("")); // sent as a null text
        EXPECT_EQ(s.report, QStringLiteral("-15"));
        EXPECT_EQ(s.txMode, QStringLiteral("JT65"));
    }
    {
        const QByteArray bytes = test::fixture(QStringLiteral("decode-jt9-cq.hex"));
        WsjtxReader r(bytes);
        EXPECT_EQ(static_cast<MessageType>(readHeader(r).type), MessageType::Decode);
        const DecodeMessage d = readDecode(r);
        EXPECT_EQ(d.id, QStringLiteral("WSJT-X"));
        EXPECT_TRUE(d.isNew);
        // Milliseconds since midnight: 45240000 is 12:34:00.
        EXPECT_EQ(d.time, 45240000u);
        EXPECT_EQ(d.snr, -22);
        // Compared as float, so a value that is 0.1 only to single precision still passes.
        EXPECT_FLOAT_EQ(static_cast<float>(d.deltaTime), 0.1f);
        EXPECT_EQ(d.deltaFrequency, 700u);
        EXPECT_EQ(d.mode, QStringLiteral("@"));
        EXPECT_EQ(d.message, QStringLiteral("CQ K1ABC FN42"));
    }
    {
        const QByteArray bytes = test::fixture(QStringLiteral("qso-logged.hex"));
        WsjtxReader r(bytes);
        EXPECT_EQ(static_cast<MessageType>(readHeader(r).type), MessageType::QsoLogged);
        const QsoLoggedMessage q = readQsoLogged(r);
        EXPECT_EQ(q.julianDay, 2461392u);
        EXPECT_EQ(q.msSinceMidnight, 13616768u);
        EXPECT_EQ(q.dxCall, QStringLiteral("K1ABC"));
        EXPECT_EQ(q.dxGrid, QStringLiteral("FN42"));
        EXPECT_EQ(q.dialFrequency, 14076700u);
        EXPECT_EQ(q.mode, QStringLiteral("JT65"));
        EXPECT_EQ(q.reportSent, QStringLiteral("-13"));
        EXPECT_EQ(q.reportReceived, QStringLiteral("-11"));
        EXPECT_EQ(q.txPower, QStringLiteral("5"));
        EXPECT_EQ(q.name, QString(""));
        // The start, after the name.
        EXPECT_EQ(q.julianDayOn, 2461392u);
        EXPECT_EQ(q.msOnSinceMidnight, 13616768u);
        EXPECT_EQ(q.timeSpecOn, 1u);
    }
    {
        const QByteArray bytes = test::fixture(QStringLiteral("close.hex"));
        WsjtxReader r(bytes);
        EXPECT_EQ(static_cast<MessageType>(readHeader(r).type), MessageType::Close);
        EXPECT_EQ(readIdMessage(r).id, QStringLiteral("WSJT-X"));
        // Header and id together use up the whole datagram, so a Close has no fields left over.
        EXPECT_EQ(r.remaining(), 0);
    }
}
