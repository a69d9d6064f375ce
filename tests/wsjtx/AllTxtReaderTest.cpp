/*
 * Checks the reading of a WSJT-X log in its older and its 2.x line form, mostly by writing a small
 * file to a temporary directory, reading it, and comparing the newest decode period with
 * hand-written records. Many cases are read twice, once from the end of the file and once as a
 * whole text, and both must agree, so neither path can change alone. Later tests keep one reader
 * over several writes, where the result depends on what it remembers from its earlier reads.
 * Records get a new uuid on every read, so it is removed before records are compared.
 */
#include "wsjtx/AllTxtReader.h"
#include "wsjtx/BackwardLineReader.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qm::AllTxtPeriod;
using qm::AllTxtReader;
using qm::BackwardLineReader;

namespace {

// Every call in one directory writes the same path, and Truncate drops what was there, so a loop
// can reuse one directory for all its cases. The local QFile closes when the function returns,
// which flushes the bytes before the caller reads them. The open is checked with EXPECT because
// gtest's ASSERT macros need a function that returns void.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("ALL.TXT"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

// The records without their "uuid", which is new on every read.
QList<QVariantMap> withoutUuid(QList<QVariantMap> records)
{
    // The list came in by value, so removing keys here leaves the caller's records with their
    // uuids.
    for (QVariantMap& record : records)
        record.remove(QStringLiteral("uuid"));
    return records;
}

// A CQ record as expected: Time, dB, Offset, Mode, Call, Grid ("-" leaves the key out), band, frequency.
QVariantMap cq(const QStringList& keys, const QString& band = QString(""), const QString& frequency = QString(""))
{
    // The order must match the order of the keys passed in, since the loop below pairs the two
    // lists by position. More than six keys would index past the end of this list.
    static const QStringList names { QStringLiteral("Time"), QStringLiteral("dB"), QStringLiteral("Offset"),
        QStringLiteral("Mode"), QStringLiteral("Call"), QStringLiteral("Grid") };
    QVariantMap record;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (keys.at(i) != u"-")
            record.insert(names.at(i), keys.at(i));
    // Band and Frequency go in even when they are empty: a record without a known band is expected
    // to hold the key with an empty text, unlike Call or Grid, which are missing altogether.
    record.insert(QStringLiteral("Band"), band);
    record.insert(QStringLiteral("Frequency"), frequency);
    return record;
}

// Turns records into text for failure messages. QVariantMap iterates in key order, so two equal
// records print alike whatever order their keys were inserted in.
std::string describe(const QList<QVariantMap>& records)
{
    QString text;
    for (const QVariantMap& record : records) {
        text += u'{';
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            text += it.key() + u'=' + it.value().toString() + u' ';
        text += u'}';
    }
    return text.toStdString();
}

// One row of a table test: the file's bytes and what its newest period must look like. periodLines
// counts the lines of the period, which can be more than the records, since lines that are no CQ
// call stay in the period. Band and frequency here are those of the period, and their defaults
// stand for a file that names none.
struct PeriodCase {
    const char* name;
    QByteArray file;
    QList<QVariantMap> records;
    int periodLines;
    QString band = QString("");
    QString frequency = QString("");
};

// The older form names the frequency on a line of its own, which holds for the decode lines after
// it. The text is 36 bytes long with its line feed.
const QByteArray kMhz20 = "2015-Jan-01 12:00  14.076 MHz  JT65\n";

} // namespace

// Runs each older-form case through readFile and scanText, holding the first to the table and the
// second to the first.
TEST(AllTxtReader, PeriodsBandsAndRecordsFromFixtureFiles)
{
    // Counting words from zero, "1234 -10 0.2 1500 # CQ K1ABC FN42" gives Time from word 0, dB
    // from 1, Offset from 3 and Mode from 4, where # is JT65 and @ is JT9. Call and grid follow
    // CQ, one word later after a modifier. The key is the minute of the last line closed by a line
    // feed. In the case without a final line feed the key is therefore 1233, and the unfinished
    // 1234 line, being of another minute, ends the scan at once with no lines.
    const QList<PeriodCase> cases {
        { "file ending with a line feed: key from the last line", kMhz20 + "1234 -10 0.2 1500 # CQ K1ABC FN42\n",
            { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "FN42" }, "20m", "14.076") }, 1, "20m", "14.076" },
        { "last line under four units: empty key, no record", "1234 -10 0.2 1500 # CQ K1ABC FN42\nab\n", {}, 0 },
        { "a line of exactly four units inside the period is passed over",
            "1234 -10 0.2 1500 # CQ K1ABC FN42\nabcd\n1234 -11 0.3 1600 @ CQ K2DEF FN43\n",
            { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "FN42" }),
                cq({ "1234", "-11", "1600", "JT9", "K2DEF", "FN43" }) },
            2 },
        { "the first line of another minute ends the scan, even with the key beyond it",
            "1234 -10 0.2 1500 # CQ OLD1 FN42\n1233 -10 0.2 1500 # CQ MID1 FN42\n1234 -9 0.1 700 # CQ NEW1 FN44\n",
            { cq({ "1234", "-9", "700", "JT65", "NEW1", "FN44" }) }, 1 },
        { "three CQ lines of one minute come in file order",
            "1233 -1 0.1 100 # CQ OLD1 AA00\n1234 -1 0.1 100 # CQ K1AAA AA11\n1234 -2 0.1 200 # CQ K1BBB AA22\n"
            "1234 -3 0.1 300 # CQ K1CCC AA33\n",
            { cq({ "1234", "-1", "100", "JT65", "K1AAA", "AA11" }),
                cq({ "1234", "-2", "200", "JT65", "K1BBB", "AA22" }),
                cq({ "1234", "-3", "300", "JT65", "K1CCC", "AA33" }) },
            3 },
        { "the newer of two MHz lines names band and frequency",
            kMhz20
                + "1230 -1 0.1 100 # CQ K1AAA AA11\n2015-Jan-01 12:31  7.076 MHz  JT9\n1234 -1 0.1 100 @ CQ K1BBB "
                  "AA22\n",
            { cq({ "1234", "-1", "100", "JT9", "K1BBB", "AA22" }, "40m", "7.076") }, 1, "40m", "7.076" },
        { "a MHz line without a third word names nothing", "14.076 MHz\n1234 -1 0.1 100 # CQ K1AAA AA11\n",
            { cq({ "1234", "-1", "100", "JT65", "K1AAA", "AA11" }) }, 1 },
        { "a short modifier moves call and grid one word on", "1234 -10 0.2 1500 # CQ DX K1ABC FN42\n",
            { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "FN42" }) }, 1 },
        { "a one-letter modifier too", "1234 -10 0.2 1500 # CQ D K1ABC FN42\n",
            { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "FN42" }) }, 1 },
        { "\"000\" is a modifier", "1234 -10 0.2 1500 # CQ 000 K1ABC FN42\n",
            { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "FN42" }) }, 1 },
        { "a modifier without a digit directs the call too", "1234 -10 0.2 1500 # CQ POTA K1ABC FN42\n",
            { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "FN42" }) }, 1 },
        { "seven words: a call and no grid", "1234 -10 0.2 1500 # CQ K1ABC\n",
            { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "-" }) }, 1 },
        { "a modifier and a call only: no grid", "1234 -10 0.2 1500 # CQ DX K1ABC\n",
            { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "-" }) }, 1 },
        { "six words: no call", "1234 -10 0.2 1500 # CQ \n", { cq({ "1234", "-10", "1500", "JT65", "-", "-" }) }, 1 },
        { "word 4 without # or @: no mode", "1234 -10 0.2 1500 ~ CQ K1ABC FN42\n",
            { cq({ "1234", "-10", "1500", "-", "K1ABC", "FN42" }) }, 1 },
        { "tabs and runs of blanks separate words", "1234\t-10   0.2\t1500 # CQ K1ABC\tFN42\n",
            { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "FN42" }) }, 1 },
        { "a Transmitting line is no record but stays in the period",
            "1234  Transmitting 14.076 MHz  JT65:  CQ K1ABC FN42\n", {}, 1, "20m", "14.076" },
        { "CQ needs a blank on both sides", "1234 -10 0.2 1500 # CQK1ABC FN42\n1234 -10 0.2 1500 # XCQ K1ABC\n", {},
            2 },
        { "no line feed at the end: the key comes from the line before",
            "1233 -1 0.1 100 # CQ K1AAA AA11\n1234 -1 0.1 100 # CQ K1BBB AA22", {}, 0 },
        { "one line without a line feed: no period", "1234 -1 0.1 100 # CQ K1AAA AA11", {}, 0 },
        { "empty file", "", {}, 0 },
    };
    QTemporaryDir dir;
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, c.file);
        const AllTxtReader::Result result = AllTxtReader::readFile(path);
        // A file without any period lines, even an empty one, still has to give a period, just an
        // empty one; no value would mean that the read failed. ASSERT leaves the whole test, so
        // the dereference below is not reached without a value, and the remaining cases do not
        // run.
        ASSERT_TRUE(result.period.has_value()) << result.error.toStdString();
        const AllTxtPeriod& period = *result.period;
        EXPECT_EQ(withoutUuid(period.records), c.records) << describe(withoutUuid(period.records));
        EXPECT_EQ(period.lines.size(), c.periodLines);
        EXPECT_EQ(period.band, c.band);
        EXPECT_EQ(period.frequency, c.frequency);
        // Reading from the end gives what reading the whole file gives.
        const AllTxtPeriod whole = AllTxtReader::scanText(QString::fromUtf8(c.file));
        // Both sides lose their uuids, because the two scans made their records separately.
        EXPECT_EQ(withoutUuid(whole.records), withoutUuid(period.records));
        EXPECT_EQ(whole.lines, period.lines);
        EXPECT_EQ(whole.band, period.band);
        EXPECT_EQ(whole.frequency, period.frequency);
    }
}

// Checks the band for one frequency at a time, on the period and on its record.
TEST(AllTxtReader, BandTableLastMatchWins)
{
    // The second value is the band expected for the first. 432.065 and the non-number x must give
    // an empty band, yet the period and its record still exist. The frequency has to come back as
    // the text in the file, so "145.0" stays "145.0".
    const QList<std::pair<const char*, const char*>> cases {
        { "0.136", "2190m" },
        { "0.475", "630m" },
        { "1.838", "160m" },
        { "3.576", "80m" },
        { "5.357", "60m" },
        { "7.076", "40m" },
        { "10.138", "30m" },
        { "14.076", "20m" },
        { "18.102", "17m" },
        { "21.076", "15m" },
        { "24.917", "12m" },
        { "28.076", "10m" },
        { "50.276", "6m" },
        { "70.154", "4m" },
        { "144.489", "2m" },
        { "145.0", "2m" },
        { "432.065", "" },
        { "x", "" },
    };
    QTemporaryDir dir;
    for (const auto& [frequency, band] : cases) {
        SCOPED_TRACE(frequency);
        // A new file for each row, so the only MHz line in it is the one under test. The decode
        // line after it is there to make one record that takes over the band.
        const QString path = writeFile(
            dir, QByteArray("2015-Feb-02 08:00  ") + frequency + " MHz  JT65\n0800 -5 0.1 700 # CQ K1ABC FN42\n");
        const AllTxtReader::Result result = AllTxtReader::readFile(path);
        ASSERT_TRUE(result.period);
        EXPECT_EQ(result.period->band, QString::fromUtf8(band));
        EXPECT_EQ(result.period->frequency, QString::fromUtf8(frequency));
        // Stops here when the count differs, since at(0) below needs a record to exist.
        ASSERT_EQ(result.period->records.size(), 1);
        EXPECT_EQ(result.period->records.at(0).value("Band").toString(), QString::fromUtf8(band));
    }
}

TEST(AllTxtReader, EveryRecordHasItsOwnUuidText)
{
    QTemporaryDir dir;
    // Both lines share the minute and the call, so each read makes two records that differ in
    // little more than dB and offset. Equal calls must not lead to equal uuids.
    const QString path = writeFile(dir, "1234 -1 0.1 100 # CQ K1AAA AA11\n1234 -2 0.1 200 # CQ K1AAA AA11\n");
    const auto first = AllTxtReader::readFile(path), second = AllTxtReader::readFile(path);
    ASSERT_TRUE(first.period && second.period);
    // Upper-case hex digits in groups of 8, 4, 4, 4 and 12 with hyphens and no braces. The anchors
    // at both ends refuse additional characters.
    const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QStringList seen;
    // Pointers to the two periods keep the loop from copying them.
    for (const auto* period : { &*first.period, &*second.period })
        for (const QVariantMap& record : period->records) {
            const QString text = record.value("uuid").toString();
            EXPECT_TRUE(uuid.match(text).hasMatch()) << text.toStdString();
            // Looked up before the text is added, so a match means that an earlier record, from
            // this read or the other, had the same uuid.
            EXPECT_FALSE(seen.contains(text));
            seen.append(text);
        }
    // Two reads of two records each. Without this count the test would also pass if no record came
    // back.
    EXPECT_EQ(seen.size(), 4);
}

TEST(AllTxtReader, BothScansLogEveryPieceTheyLookAt)
{
    // Created before the read, so that the lines logged during it are captured.
    qm::test::LogCapture log;
    QTemporaryDir dir;
    const QString path = writeFile(dir, kMhz20 + "1234 -10 0.2 1500 # CQ K1ABC FN42\n");
    ASSERT_TRUE(AllTxtReader::readFile(path).period);
    // The number in the log line is the length of the piece looked at. The final line feed leaves
    // an empty piece after it, which both scans meet first, hence the 0.
    EXPECT_TRUE(log.contains(QStringLiteral("Looking for MHz: 0: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Looking for CQ: 0: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Found MHz: 2015-Jan-01 12:00  14.076 MHz  JT65")));
    // The decode line is 33 characters long without its line feed.
    EXPECT_TRUE(log.contains(QStringLiteral("Looking for CQ: 33: 1234 -10 0.2 1500 # CQ K1ABC FN42")));
}

TEST(AllTxtReader, AMissingFileFails)
{
    QTemporaryDir dir;
    // Nothing was written to the new directory, so the path does not exist.
    const AllTxtReader::Result missing = AllTxtReader::readFile(dir.filePath(QStringLiteral("ALL.TXT")));
    EXPECT_FALSE(missing.period);
    // A failed read must not look like an unchanged file, or a caller could take the missing file
    // for one with no news.
    EXPECT_FALSE(missing.unchanged);
    // The message names the file without its directory and uses typographic quotes and apostrophe,
    // so the text is compared character for character.
    EXPECT_EQ(missing.error,
        QString::fromUtf8("The file \u201CALL.TXT\u201D couldn\u2019t be opened because there "
                          "is no such file."));
}

TEST(AllTxtReader, ADamagedByteFarBackNoLongerStopsEvents)
{
    QTemporaryDir dir;
    // The bytes ff and fe occur nowhere in valid UTF-8, so a decoder that takes in this first line
    // has to fail.
    QByteArray bytes = "1100 -10 0.2 1500 # CQ K1\xff\xfe FN42\n";
    // Each line has 34 bytes, which puts 170,000 bytes between the damaged line and the newest
    // one.
    for (int i = 0; i < 5000; ++i)
        bytes += "1101 -10 0.2 1500 # CQ K1ABC FN42\n";
    // The MHz line stands right before the newest decode, so the search for the band also ends
    // near the end of the file and has no need to go back to the damaged line.
    bytes += kMhz20 + "1234 -10 0.2 1500 # CQ K2ABC FN42\n";
    const QString path = writeFile(dir, bytes);
    QString wholeError;
    // Shows that the file really is unreadable as a whole; otherwise the success of readFile below
    // would prove nothing.
    EXPECT_FALSE(BackwardLineReader::readWhole(path, &wholeError));
    EXPECT_FALSE(wholeError.isEmpty());
    const AllTxtReader::Result result = AllTxtReader::readFile(path);
    ASSERT_TRUE(result.period) << result.error.toStdString();
    EXPECT_EQ(withoutUuid(result.period->records),
        QList<QVariantMap> { cq({ "1234", "-10", "1500", "JT65", "K2ABC", "FN42" }, "20m", "14.076") });
}

TEST(BackwardLineReader, PiecesAreThoseOfTheWholeTextNewestFirst)
{
    // Multi-byte characters, a byte-order mark at the start and inside, empty lines, and lines longer
    // than a chunk, read with chunks of several sizes so that lines and characters straddle reads.
    QRandomGenerator random(7);
    // Characters of one, two, three and four bytes, a byte-order mark, and a run of 300 letters
    // that is longer than the four smaller chunks.
    const QList<QByteArray> atoms { "a", " ", "\n", "\n\n", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x93\xbb",
        "\xef\xbb\xbf", QByteArray(300, 'x') };
    QTemporaryDir dir;
    for (int round = 0; round < 40; ++round) {
        // Rounds 0, 3, 6 and so on start with a byte-order mark; in the others one can still turn
        // up by chance at any place.
        QByteArray bytes = round % 3 == 0 ? QByteArray("\xef\xbb\xbf") : QByteArray();
        // The upper bound is exclusive, so a file has 0 to 59 atoms, and an empty file is
        // possible.
        const int count = random.bounded(0, 60);
        for (int i = 0; i < count; ++i)
            bytes += atoms.at(random.bounded(atoms.size()));
        const QString path = writeFile(dir, bytes);
        QString error;
        const std::optional<QString> whole = BackwardLineReader::readWhole(path, &error);
        ASSERT_TRUE(whole) << error.toStdString();
        // split keeps empty pieces: "a\n" gives "a" and "", reversed "" and "a". An empty text
        // gives one empty piece, so the reader must return one piece for an empty file too.
        QStringList expected = whole->split(u'\n');
        std::reverse(expected.begin(), expected.end());
        // With a chunk of 1 every multi-byte character is cut between reads. The longest possible
        // file has 17,703 bytes, so 65536 takes it in one go and covers the case without any seam.
        for (const qint64 chunk : { 1, 2, 5, 64, 65536 }) {
            SCOPED_TRACE(testing::Message() << "round " << round << " chunk " << chunk);
            BackwardLineReader reader(path, chunk);
            QStringList pieces;
            // The loop ends on an optional without a value, not on an empty text, so empty lines
            // are collected like the others.
            while (const std::optional<QString> piece = reader.next())
                pieces.append(*piece);
            // The end of the pieces alone does not tell a finished file from a broken read, so
            // failed() is asked as well.
            EXPECT_FALSE(reader.failed());
            EXPECT_EQ(pieces, expected);
        }
    }
}

namespace {

// QM_FIXTURES_DIR has to be defined by the build as a string literal, because it is joined here
// with the literal beside it.
const QString kFixtures = QStringLiteral(QM_FIXTURES_DIR "/wsjtx-2.6.1/");

// Returns void so that ASSERT can be used. A failed ASSERT leaves only this function, and the
// calling test goes on.
void appendTo(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(bytes);
}

// A line as WSJT-X 2.x writes it.
QByteArray line2x(const char* time, const char* megahertz, const char* rxTx, const char* mode, const char* message,
    const char* db = "-13", const char* offset = "700")
{
    // The dB and offset come last in the parameter list, for their defaults, but stand before the
    // message in the line. With the defaults a call gives "261217_1234  14.076 Rx JT65   -13  0.0
    // 700 CQ K1ABC FN42", where the message starts at word 7, counted from zero.
    return QByteArray(time) + "  " + megahertz + " " + rxTx + " " + mode + "   " + db + "  0.0 " + offset + " "
        + message + "\n";
}

// Uses EXPECT throughout, so one call reports all the differences between two periods at once.
void expectSamePeriod(const AllTxtPeriod& got, const AllTxtPeriod& expected)
{
    EXPECT_EQ(withoutUuid(got.records), withoutUuid(expected.records)) << describe(withoutUuid(got.records));
    EXPECT_EQ(got.lines, expected.lines);
    EXPECT_EQ(got.band, expected.band);
    EXPECT_EQ(got.frequency, expected.frequency);
    EXPECT_EQ(got.messageWord, expected.messageWord);
}

} // namespace

TEST(AllTxtReader, TheFileOfWsjtx261)
{
    const AllTxtReader::Result result = AllTxtReader::readFile(kFixtures + QStringLiteral("ALL.TXT"));
    ASSERT_TRUE(result.period) << result.error.toStdString();
    const AllTxtPeriod& period = *result.period;
    // The newest line is one of the operator's own transmissions; the newest decode period is the FT8 one.
    EXPECT_EQ(withoutUuid(period.records),
        (QList<QVariantMap> { cq({ "1234", "-12", "700", "-", "K1ABC", "FN42" }, "40m", "7.074"),
            cq({ "1234", "-14", "1100", "-", "G4XYZ", "IO91" }, "40m", "7.074") }))
        << describe(withoutUuid(period.records));
    // Four lines but two records, because only two of the messages begin with CQ. The lines are
    // kept exactly as in the file, with their runs of blanks and the "-0.0". The time field 123415
    // becomes 1234 in the records.
    EXPECT_EQ(period.lines,
        (QStringList { QStringLiteral("261217_123415     7.074 Rx FT8    -15  0.0 1900 W9XYZ JA1XYZ PM95"),
            QStringLiteral("261217_123415     7.074 Rx FT8    -14 -0.0 1100 CQ G4XYZ IO91"),
            QStringLiteral("261217_123415     7.074 Rx FT8    -12 -0.0  700 CQ K1ABC FN42"),
            QStringLiteral("261217_123415     7.074 Rx FT8    -13  0.0 1500 N2DEF K1ABC R-12") }));
    // Counted from zero, the words before the message are time, frequency, Rx, mode, dB, time
    // offset and audio offset.
    EXPECT_EQ(period.messageWord, 7);
    EXPECT_EQ(period.band, QStringLiteral("40m"));
    EXPECT_EQ(period.frequency, QStringLiteral("7.074"));
}

TEST(AllTxtReader, LinesOfTheNewerForm)
{
    // A line of the minute before, which must end the period in the first case and add no record.
    const QByteArray older = line2x("261217_1233", "14.076", "Rx", "JT65", "CQ OLD1 FN20");
    // In this form each line carries its own frequency, so two records of one period can differ in
    // band, and the period takes that of its newest line. Lines belong together when the whole
    // time field is equal: 261217_123345 ends a period of 261217_123400. chopped(1) takes off the
    // final line feed, and that unfinished 123415 line is then passed over, leaving the period at
    // 123400; in the older form such a line ends the scan.
    const QList<PeriodCase> cases {
        { "the minute of the newest line, in file order",
            older + line2x("261217_1234", "14.076", "Rx", "JT65", "CQ K1ABC FN42")
                + line2x("261217_1234", "14.076", "Rx", "JT65", "CQ G4XYZ IO91", "-15", "1100"),
            { cq({ "1234", "-13", "700", "JT65", "K1ABC", "FN42" }, "20m", "14.076"),
                cq({ "1234", "-15", "1100", "JT65", "G4XYZ", "IO91" }, "20m", "14.076") },
            2, "20m", "14.076" },
        { "JT9 names its mode", line2x("261217_1234", "14.078", "Rx", "JT9", "CQ K1ABC FN42"),
            { cq({ "1234", "-13", "700", "JT9", "K1ABC", "FN42" }, "20m", "14.078") }, 1, "20m", "14.078" },
        { "the modes after JT65 and JT9 leave the mode out; hhmmss gives hhmm",
            line2x("261217_123445", "7.074", "Rx", "FT8", "CQ K1ABC FN42"),
            { cq({ "1234", "-13", "700", "-", "K1ABC", "FN42" }, "40m", "7.074") }, 1, "40m", "7.074" },
        { "0.000 (no dial frequency known yet) names no band",
            line2x("261217_1234", "0.000", "Rx", "JT65", "CQ K1ABC FN42"),
            { cq({ "1234", "-13", "700", "JT65", "K1ABC", "FN42" }, "", "0.000") }, 1, "", "0.000" },
        { "each line names its own band",
            line2x("261217_1234", "7.076", "Rx", "JT65", "CQ K1ABC FN42")
                + line2x("261217_1234", "14.076", "Rx", "JT65", "CQ G4XYZ IO91"),
            { cq({ "1234", "-13", "700", "JT65", "K1ABC", "FN42" }, "40m", "7.076"),
                cq({ "1234", "-13", "700", "JT65", "G4XYZ", "IO91" }, "20m", "14.076") },
            2, "20m", "14.076" },
        { "a directing word moves call and grid one word on",
            line2x("261217_1234", "14.076", "Rx", "JT65", "CQ DX K1ABC FN42")
                + line2x("261217_1234", "14.076", "Rx", "JT65", "CQ 000 K2ABC FN43")
                + line2x("261217_1234", "14.076", "Rx", "JT65", "CQ POTA K3ABC FN44"),
            { cq({ "1234", "-13", "700", "JT65", "K1ABC", "FN42" }, "20m", "14.076"),
                cq({ "1234", "-13", "700", "JT65", "K2ABC", "FN43" }, "20m", "14.076"),
                cq({ "1234", "-13", "700", "JT65", "K3ABC", "FN44" }, "20m", "14.076") },
            3, "20m", "14.076" },
        { "CQ and one word: a call without a grid; CQ alone: no call",
            line2x("261217_1234", "14.076", "Rx", "JT65", "CQ K1ABC")
                + line2x("261217_1234", "14.076", "Rx", "JT65", "CQ"),
            { cq({ "1234", "-13", "700", "JT65", "K1ABC", "-" }, "20m", "14.076"),
                cq({ "1234", "-13", "700", "JT65", "-", "-" }, "20m", "14.076") },
            2, "20m", "14.076" },
        { "only a message that begins with CQ is a CQ call",
            line2x("261217_1234", "14.076", "Rx", "JT65", "W9XYZ K1ABC CQ")
                + line2x("261217_1234", "14.076", "Rx", "JT65", "CQDX K1ABC FN42"),
            {}, 2, "20m", "14.076" },
        { "Tx lines are the operator's: never records, never in the period",
            line2x("261217_123400", "7.074", "Rx", "FT8", "CQ K1ABC FN42")
                + line2x("261217_123400", "7.074", "Tx", "FT8", "CQ W9XYZ EN52")
                + line2x("261217_123400", "7.074", "Rx", "FT8", "CQ G4XYZ IO91")
                + line2x("261217_123415", "7.074", "Tx", "FT8", "CQ W9XYZ EN52"),
            { cq({ "1234", "-13", "700", "-", "K1ABC", "FN42" }, "40m", "7.074"),
                cq({ "1234", "-13", "700", "-", "G4XYZ", "IO91" }, "40m", "7.074") },
            2, "40m", "7.074" },
        { "another time field ends the period, even with the newest one beyond it",
            line2x("261217_123400", "7.074", "Rx", "FT8", "CQ OLD1 FN42")
                + line2x("261217_123345", "7.074", "Rx", "FT8", "CQ MID1 FN42")
                + line2x("261217_123400", "7.074", "Rx", "FT8", "CQ NEW1 FN42"),
            { cq({ "1234", "-13", "700", "-", "NEW1", "FN42" }, "40m", "7.074") }, 1, "40m", "7.074" },
        { "a line still being written waits for its line feed",
            line2x("261217_123400", "7.074", "Rx", "FT8", "CQ K1ABC FN42")
                + line2x("261217_123415", "7.074", "Rx", "FT8", "CQ NEW1 FN42").chopped(1),
            { cq({ "1234", "-13", "700", "-", "K1ABC", "FN42" }, "40m", "7.074") }, 1, "40m", "7.074" },
        { "blank lines are passed over",
            line2x("261217_1234", "14.076", "Rx", "JT65", "CQ K1ABC FN42") + "\n \n"
                + line2x("261217_1234", "14.076", "Rx", "JT65", "CQ G4XYZ IO91") + "\n",
            { cq({ "1234", "-13", "700", "JT65", "K1ABC", "FN42" }, "20m", "14.076"),
                cq({ "1234", "-13", "700", "JT65", "G4XYZ", "IO91" }, "20m", "14.076") },
            2, "20m", "14.076" },
        { "an upgraded WSJT-X: the older lines end the period",
            kMhz20 + "1234 -10 0.2 1500 # CQ OLD1 FN42\n"
                + line2x("261217_1234", "14.076", "Rx", "JT65", "CQ K1ABC FN42"),
            { cq({ "1234", "-13", "700", "JT65", "K1ABC", "FN42" }, "20m", "14.076") }, 1, "20m", "14.076" },
    };
    QTemporaryDir dir;
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AllTxtReader::Result result = AllTxtReader::readFile(writeFile(dir, c.file));
        ASSERT_TRUE(result.period.has_value()) << result.error.toStdString();
        const AllTxtPeriod& period = *result.period;
        EXPECT_EQ(withoutUuid(period.records), c.records) << describe(withoutUuid(period.records));
        EXPECT_EQ(period.lines.size(), c.periodLines);
        EXPECT_EQ(period.band, c.band);
        EXPECT_EQ(period.frequency, c.frequency);
        // Holds for the last case as well, where older lines stand before the newest one: the
        // newest line decides the form.
        EXPECT_EQ(period.messageWord, 7);
        // scanText gets the same bytes as one text and must give the same period as the read from
        // the end of the file.
        expectSamePeriod(AllTxtReader::scanText(QString::fromUtf8(c.file)), period);
    }
}

TEST(AllTxtReader, ANewestLineOfTheOlderFormIsReadAsBefore)
{
    QTemporaryDir dir;
    // The reverse of an upgrade: the 2.x line comes first and the newest line has the older form.
    // The period must hold the older line alone, although both lines are of the minute 1234.
    const QByteArray file = line2x("261217_1234", "14.076", "Rx", "JT65", "CQ NEW1 FN42") + kMhz20
        + "1234 -10 0.2 1500 # CQ K1ABC FN42\n";
    const AllTxtReader::Result result = AllTxtReader::readFile(writeFile(dir, file));
    ASSERT_TRUE(result.period);
    EXPECT_EQ(withoutUuid(result.period->records),
        QList<QVariantMap> { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "FN42" }, "20m", "14.076") });
    // The CQ is word 5 here, counted from zero, against 7 in the 2.x form.
    EXPECT_EQ(result.period->messageWord, 5);
}

TEST(AllTxtReader, ADamagedLineIsSkippedAndReportedOnce)
{
    struct Case {
        const char* name;
        QByteArray file; // one line holds bytes that are not UTF-8
        QByteArray later; // a line of the same period, written after
        QList<QVariantMap> records; // of the first event; the later line adds one
    };
    // In the last case the damaged line is also the newest and of another minute, 1235. Being
    // skipped, it neither gives the key nor ends the period, so the 1234 lines before it count,
    // and so does the 1234 line appended after it.
    const QList<Case> cases {
        { "the older form",
            kMhz20
                + "1234 -10 0.2 1500 # CQ K1ABC FN42\n1234 -11 0.2 1600 # CQ K2\xff FN42\n"
                  "1234 -12 0.2 1700 # CQ K3ABC FN42\n",
            "1234 -13 0.2 1800 # CQ K4ABC FN42\n",
            { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "FN42" }, "20m", "14.076"),
                cq({ "1234", "-12", "1700", "JT65", "K3ABC", "FN42" }, "20m", "14.076") } },
        { "the 2.x form",
            line2x("261217_1234", "14.076", "Rx", "JT65", "CQ K1ABC FN42")
                + line2x("261217_1234", "14.076", "Rx", "JT65", "CQ K2\xc3 FN42")
                + line2x("261217_1234", "14.076", "Rx", "JT65", "CQ K3ABC FN42"),
            line2x("261217_1234", "14.076", "Rx", "JT65", "CQ K4ABC FN42"),
            { cq({ "1234", "-13", "700", "JT65", "K1ABC", "FN42" }, "20m", "14.076"),
                cq({ "1234", "-13", "700", "JT65", "K3ABC", "FN42" }, "20m", "14.076") } },
        { "the newest line of the older form: the key comes from the line before",
            kMhz20
                + "1234 -10 0.2 1500 # CQ K1ABC FN42\n1234 -12 0.2 1700 # CQ K3ABC FN42\n1235 -11 0.2 1600 # CQ "
                  "K2\xff\n",
            "1234 -13 0.2 1800 # CQ K4ABC FN42\n",
            { cq({ "1234", "-10", "1500", "JT65", "K1ABC", "FN42" }, "20m", "14.076"),
                cq({ "1234", "-12", "1700", "JT65", "K3ABC", "FN42" }, "20m", "14.076") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = writeFile(dir, c.file);
        // Apart from the damaged byte the files are plain ASCII, so the first byte with its high
        // bit set is the damage.
        const auto damagedByte = std::find_if(c.file.begin(), c.file.end(), [](char b) { return b & 0x80; });
        // Searches backwards for the line feed before the damage; the next byte starts the damaged
        // line. In the first case the MHz line has 36 bytes and the first decode 34, so that line
        // feed is at 69 and the reported position is 70. Without a line feed before it, -1 + 1
        // would give 0, the start of the file.
        const qsizetype damagedAt = c.file.lastIndexOf('\n', damagedByte - c.file.begin()) + 1;
        const QString report = QStringLiteral("Skipped the line at byte %1 of %2").arg(damagedAt).arg(path);
        qm::test::LogCapture log;
        // One reader serves both reads, since what was already reported has to be remembered
        // between them. The static readFile would not test that.
        AllTxtReader reader(path);
        AllTxtReader::Result result = reader.read();
        ASSERT_TRUE(result.period) << result.error.toStdString();
        EXPECT_EQ(withoutUuid(result.period->records), c.records) << describe(withoutUuid(result.period->records));
        // One error in all, and the next check makes sure that it is the one that names this line
        // and this file.
        EXPECT_EQ(log.lines().filter(QStringLiteral(" ERROR ")).size(), 1);
        EXPECT_EQ(log.lines().filter(report).size(), 1);

        // The next write: the damaged line is read again and skipped without a word.
        appendTo(path, c.later);
        result = reader.read();
        ASSERT_TRUE(result.period);
        // The period is given whole again with the appended line added, not just the news.
        EXPECT_EQ(result.period->records.size(), c.records.size() + 1);
        // The capture has run since before the first read, so a count of 1 means that the second
        // read added no error.
        EXPECT_EQ(log.lines().filter(QStringLiteral(" ERROR ")).size(), 1);
    }
}

TEST(AllTxtReader, ATouchOrAChmodIsNoWrite)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, kMhz20 + "1234 -10 0.2 1500 # CQ K1ABC FN42\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The mark is taken from the file as it is now, so the reader starts out as if it had already
    // seen this content, and its first read must report no change.
    AllTxtReader reader(path, qm::FileMark::of(file));
    qm::test::LogCapture log;
    EXPECT_TRUE(reader.read().unchanged); // as the watch found it
    // The file is kept open for this, because QFile sets times only on an open file. The 90
    // seconds make the new time differ clearly from the old one.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(90), QFileDevice::FileModificationTime));
    EXPECT_TRUE(reader.read().unchanged);
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(reader.read().unchanged);
    // Covers all three reads above, as the capture began before the first of them.
    EXPECT_FALSE(log.contains(QStringLiteral(" changed")));

    appendTo(path, "1234 -11 0.2 1600 # CQ K2ABC FN42\n");
    const AllTxtReader::Result written = reader.read();
    ASSERT_TRUE(written.period);
    EXPECT_FALSE(written.unchanged);
    // The new line has the minute of the old one, so the period holds both, including the line
    // that was there when the mark was taken.
    EXPECT_EQ(written.period->records.size(), 2);
    EXPECT_EQ(log.lines().filter(path + QStringLiteral(" changed")).size(), 1);
}

TEST(AllTxtReader, LaterEventsLookOnlyAtTheNewLines)
{
    // The older form with its only "MHz" line at the very start, then many minutes of decodes: the band
    // scan of a first event goes back to the start; later events look only at what was written since.
    QTemporaryDir dir;
    QByteArray bytes = kMhz20;
    for (int minute = 0; minute < 1440; ++minute) {
        // Turns the minute of the day into hhmm: 754 is 12 * 100 + 34, so "1234", and 5 is padded
        // to "0005". The last minute written is 2359.
        const QByteArray time = QByteArray::number(minute / 60 * 100 + minute % 60).rightJustified(4, '0');
        for (int i = 0; i < 30; ++i)
            bytes += time + " -10 0.2 " + QByteArray::number(300 + i * 50) + " # CQ K" + QByteArray::number(i)
                + "ABC FN42\n";
    }
    const QString path = writeFile(dir, bytes);
    AllTxtReader reader(path);
    // This first read is what fills the reader's memory; the steps below rely on it.
    ASSERT_TRUE(reader.read().period);

    // A write to append to the file, the number of pieces the MHz scan may then look at, and the
    // band the period must have afterwards.
    struct Step {
        const char* name;
        QByteArray appended;
        int newPieces;
        const char* band;
    };
    // A finished line counts as two pieces, itself and the empty one after its line feed. The
    // first half of the split decode is one piece; when the rest arrives, the joined line is
    // looked at again from its start, which gives two. The steps build on each other: 20m is known
    // from the first line of the file, and 40m holds from the second step on.
    const QList<Step> steps {
        { "a decode of a new minute", "2400 -10 0.2 1500 # CQ K9ABC FN42\n", 2, "20m" },
        { "a line naming another frequency, then a decode",
            "2015-Jan-02 00:01  7.076 MHz  JT9\n0001 -10 0.2 1500 @ CQ K9DEF FN42\n", 3, "40m" },
        { "another decode of that minute", "0001 -12 0.2 1700 @ CQ K9GHI FN42\n", 2, "40m" },
        { "a decode written in two parts, the first", "0002 -12 0.2 1700 @ CQ K9J", 1, "40m" },
        { "and the second", "KL FN42\n", 2, "40m" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        appendTo(path, step.appended);
        AllTxtReader::Result result;
        {
            // Lives only for this block, so the count covers this one read and not the readFile
            // further down.
            qm::test::LogCapture log;
            result = reader.read();
            EXPECT_EQ(log.lines().filter(QStringLiteral("Looking for MHz: ")).size(), step.newPieces);
        }
        ASSERT_TRUE(result.period);
        EXPECT_EQ(result.period->band, QString::fromUtf8(step.band));
        // A fresh read knows nothing of earlier ones, so equality shows that the shortcut through
        // remembered state changes no result.
        const AllTxtReader::Result fresh = AllTxtReader::readFile(path);
        ASSERT_TRUE(fresh.period);
        expectSamePeriod(*result.period, *fresh.period);
    }

    // Written anew, smaller and with another band: nothing remembered counts any more.
    writeFile(dir, "2015-Jan-03 10:00  21.076 MHz  JT65\n1000 -10 0.2 1500 # CQ K1ABC FN42\n");
    // The same reader as before, whose remembered position now lies beyond the end of the much
    // smaller file. Its remembered band, 40m, must give way to the 15m in the new text.
    const AllTxtReader::Result anew = reader.read();
    ASSERT_TRUE(anew.period);
    EXPECT_EQ(anew.period->band, QStringLiteral("15m"));

    // Replaced by another file: the same.
    const QString other = dir.filePath(QStringLiteral("other"));
    // QFile::copy does not overwrite, so the target must not exist.
    QFile::remove(other);
    QFile::copy(path, other);
    // The replacement begins with the very bytes of the old file and is longer, so by content
    // alone it looks like an append.
    appendTo(other, "2015-Jan-03 10:01  28.076 MHz  JT65\n1001 -10 0.2 1500 # CQ K1ABC FN42\n");
    // QFile::rename does not overwrite either, so the old file has to go first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    const AllTxtReader::Result replaced = reader.read();
    ASSERT_TRUE(replaced.period);
    // The band comes from the 28.076 MHz line, the newer of the two in the replacement.
    EXPECT_EQ(replaced.period->band, QStringLiteral("10m"));
}
