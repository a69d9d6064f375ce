#include "wsjtx/AllTxtReader.h"
#include "wsjtx/BackwardLineReader.h"

#include "TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qm::AllTxtPeriod;
using qm::AllTxtReader;
using qm::BackwardLineReader;

namespace {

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
    for (QVariantMap& record : records)
        record.remove(QStringLiteral("uuid"));
    return records;
}

// A CQ record as expected: Time, dB, Offset, Mode, Call, Grid ("-" leaves the key out), band, frequency.
QVariantMap cq(const QStringList& keys, const QString& band = QString(""), const QString& frequency = QString(""))
{
    static const QStringList names { QStringLiteral("Time"), QStringLiteral("dB"), QStringLiteral("Offset"),
        QStringLiteral("Mode"), QStringLiteral("Call"), QStringLiteral("Grid") };
    QVariantMap record;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (keys.at(i) != u"-")
            record.insert(names.at(i), keys.at(i));
    record.insert(QStringLiteral("Band"), band);
    record.insert(QStringLiteral("Frequency"), frequency);
    return record;
}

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

struct PeriodCase {
    const char* name;
    QByteArray file;
    QList<QVariantMap> records;
    int periodLines;
    QString band = QString("");
    QString frequency = QString("");
};

const QByteArray kMhz20 = "2015-Jan-01 12:00  14.076 MHz  JT65\n";

} // namespace

TEST(AllTxtReader, PeriodsBandsAndRecordsFromFixtureFiles)
{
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
        { "a modifier of three characters or more is the call", "1234 -10 0.2 1500 # CQ POTA K1ABC FN42\n",
            { cq({ "1234", "-10", "1500", "JT65", "POTA", "K1ABC" }) }, 1 },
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
        const AllTxtReader::Result result = AllTxtReader::read(path);
        ASSERT_TRUE(result.period.has_value()) << result.error.toStdString();
        const AllTxtPeriod& period = *result.period;
        EXPECT_EQ(withoutUuid(period.records), c.records) << describe(withoutUuid(period.records));
        EXPECT_EQ(period.lines.size(), c.periodLines);
        EXPECT_EQ(period.band, c.band);
        EXPECT_EQ(period.frequency, c.frequency);
        // Reading from the end gives what reading the whole file gives.
        const AllTxtPeriod whole = AllTxtReader::scanText(QString::fromUtf8(c.file));
        EXPECT_EQ(withoutUuid(whole.records), withoutUuid(period.records));
        EXPECT_EQ(whole.lines, period.lines);
        EXPECT_EQ(whole.band, period.band);
        EXPECT_EQ(whole.frequency, period.frequency);
    }
}

TEST(AllTxtReader, BandTableLastMatchWins)
{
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
        const QString path = writeFile(
            dir, QByteArray("2015-Feb-02 08:00  ") + frequency + " MHz  JT65\n0800 -5 0.1 700 # CQ K1ABC FN42\n");
        const AllTxtReader::Result result = AllTxtReader::read(path);
        ASSERT_TRUE(result.period);
        EXPECT_EQ(result.period->band, QString::fromUtf8(band));
        EXPECT_EQ(result.period->frequency, QString::fromUtf8(frequency));
        ASSERT_EQ(result.period->records.size(), 1);
        EXPECT_EQ(result.period->records.at(0).value("Band").toString(), QString::fromUtf8(band));
    }
}

TEST(AllTxtReader, EveryRecordHasItsOwnUuidText)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "1234 -1 0.1 100 # CQ K1AAA AA11\n1234 -2 0.1 200 # CQ K1AAA AA11\n");
    const auto first = AllTxtReader::read(path), second = AllTxtReader::read(path);
    ASSERT_TRUE(first.period && second.period);
    const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QStringList seen;
    for (const auto* period : { &*first.period, &*second.period })
        for (const QVariantMap& record : period->records) {
            const QString text = record.value("uuid").toString();
            EXPECT_TRUE(uuid.match(text).hasMatch()) << text.toStdString();
            EXPECT_FALSE(seen.contains(text));
            seen.append(text);
        }
    EXPECT_EQ(seen.size(), 4);
}

TEST(AllTxtReader, BothScansLogEveryPieceTheyLookAt)
{
    qm::test::LogCapture log;
    QTemporaryDir dir;
    const QString path = writeFile(dir, kMhz20 + "1234 -10 0.2 1500 # CQ K1ABC FN42\n");
    ASSERT_TRUE(AllTxtReader::read(path).period);
    EXPECT_TRUE(log.contains(QStringLiteral("Looking for MHz: 0: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Looking for CQ: 0: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Found MHz: 2015-Jan-01 12:00  14.076 MHz  JT65")));
    EXPECT_TRUE(log.contains(QStringLiteral("Looking for CQ: 33: 1234 -10 0.2 1500 # CQ K1ABC FN42")));
}

TEST(AllTxtReader, ReadFailures)
{
    QTemporaryDir dir;
    const AllTxtReader::Result missing = AllTxtReader::read(dir.filePath(QStringLiteral("ALL.TXT")));
    EXPECT_FALSE(missing.period);
    EXPECT_EQ(missing.error,
        QString::fromUtf8("The file \u201CALL.TXT\u201D couldn\u2019t be opened because there "
                          "is no such file."));

    // A damaged byte in a line the scans need fails the event, as reading the whole file would.
    const QString damaged = writeFile(dir, kMhz20 + "1234 -10 0.2 1500 # CQ K1\xff FN42\n");
    const AllTxtReader::Result bad = AllTxtReader::read(damaged);
    EXPECT_FALSE(bad.period);
    EXPECT_EQ(bad.error,
        QString::fromUtf8("The file \u201CALL.TXT\u201D couldn\u2019t be opened using text encoding "
                          "Unicode (UTF-8)."));
}

TEST(AllTxtReader, ADamagedByteFarBackNoLongerStopsEvents)
{
    QTemporaryDir dir;
    QByteArray bytes = "1100 -10 0.2 1500 # CQ K1\xff\xfe FN42\n";
    for (int i = 0; i < 5000; ++i)
        bytes += "1101 -10 0.2 1500 # CQ K1ABC FN42\n";
    bytes += kMhz20 + "1234 -10 0.2 1500 # CQ K2ABC FN42\n";
    const QString path = writeFile(dir, bytes);
    QString wholeError;
    EXPECT_FALSE(BackwardLineReader::readWhole(path, &wholeError));
    EXPECT_FALSE(wholeError.isEmpty());
    const AllTxtReader::Result result = AllTxtReader::read(path);
    ASSERT_TRUE(result.period) << result.error.toStdString();
    EXPECT_EQ(withoutUuid(result.period->records),
        QList<QVariantMap> { cq({ "1234", "-10", "1500", "JT65", "K2ABC", "FN42" }, "20m", "14.076") });
}

TEST(BackwardLineReader, PiecesAreThoseOfTheWholeTextNewestFirst)
{
    // Multi-byte characters, a byte-order mark at the start and inside, empty lines, and lines longer
    // than a chunk, read with chunks of several sizes so that lines and characters straddle reads.
    QRandomGenerator random(7);
    const QList<QByteArray> atoms { "a", " ", "\n", "\n\n", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x93\xbb",
        "\xef\xbb\xbf", QByteArray(300, 'x') };
    QTemporaryDir dir;
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes = round % 3 == 0 ? QByteArray("\xef\xbb\xbf") : QByteArray();
        const int count = random.bounded(0, 60);
        for (int i = 0; i < count; ++i)
            bytes += atoms.at(random.bounded(atoms.size()));
        const QString path = writeFile(dir, bytes);
        QString error;
        const std::optional<QString> whole = BackwardLineReader::readWhole(path, &error);
        ASSERT_TRUE(whole) << error.toStdString();
        QStringList expected = whole->split(u'\n');
        std::reverse(expected.begin(), expected.end());
        for (const qint64 chunk : { 1, 2, 5, 64, 65536 }) {
            SCOPED_TRACE(testing::Message() << "round " << round << " chunk " << chunk);
            BackwardLineReader reader(path, chunk);
            QStringList pieces;
            while (const std::optional<QString> piece = reader.next())
                pieces.append(*piece);
            EXPECT_FALSE(reader.failed());
            EXPECT_EQ(pieces, expected);
        }
    }
}
