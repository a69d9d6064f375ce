/*
 * Checks which QSOs an AdifLogReader hands on while a log file grows, is written anew, is replaced
 * or goes missing. Most tests write a file, let startedOn() mark its state, change the file and
 * then compare what readNew() returns with the expected fields or calls. The mark has to be taken
 * before the change, since it divides old records from new ones. Each case works in a temporary
 * folder of its own, always under the same file name, so no case sees another's log.
 */
#include "wsjtx/AdifLogReader.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

using qm::AdifLogReader;
using Kind = qm::AdifLogReader::Records::Kind;

namespace {

const QByteArray kHeader = "WSJT-X ADIF Export<eoh>\n";
// Has no line feed at the end: a record counts as finished only with one, so the tests add it
// themselves. kRecordFields repeats these values and has to change with them.
const QByteArray kRecord = "<call:5>CALL2 <gridsquare:4>FN42 <mode:4>JT65 <rst_sent:3>-15 <rst_rcvd:3>-12 "
                           "<qso_date:8>20150101 <time_on:6>123400 <band:3>20m <freq:9>14.076000 <eor>";

// The mode is joined to WriteOnly: Truncate replaces the content, Append keeps it. The QFile
// closes on return, which flushes the bytes, so a reader called next finds them in the file.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::Truncate)
{
    const QString path = dir.filePath(QStringLiteral("wsjtx_log.adi"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | mode));
    file.write(bytes);
    return path;
}

QVariantMap fromPairs(const QList<std::pair<const char*, const char*>>& pairs)
{
    QVariantMap map;
    for (const auto& [key, value] : pairs)
        map.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return map;
}

// What the reader should make of kRecord: names and values as text, with no conversion of numbers
// or dates.
const QVariantMap kRecordFields = fromPairs(
    { { "call", "CALL2" }, { "gridsquare", "FN42" }, { "mode", "JT65" }, { "rst_sent", "-15" }, { "rst_rcvd", "-12" },
        { "qso_date", "20150101" }, { "time_on", "123400" }, { "band", "20m" }, { "freq", "14.076000" } });

// Takes the map by value, so the shared kRecordFields stays whole.
QVariantMap without(QVariantMap map, const char* key)
{
    map.remove(QString::fromUtf8(key));
    return map;
}

} // namespace

namespace {

// A reader whose watch began when the file held 'before'.
std::unique_ptr<AdifLogReader> startedOn(const QTemporaryDir& dir, const QByteArray& before)
{
    const QString path = writeFile(dir, before);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // The mark is taken from the open file as it stands now; whatever a test appends later is new
    // to this reader.
    return std::make_unique<AdifLogReader>(path, qm::FileMark::of(file));
}

// Keeps the order of the QSOs, so comparing the lists checks the order too. A QSO without a call
// gives an empty entry rather than being dropped.
QStringList calls(const QList<QVariantMap>& qsos)
{
    QStringList result;
    for (const QVariantMap& qso : qsos)
        result.append(qso.value(QStringLiteral("call")).toString());
    return result;
}

} // namespace

TEST(AdifLogReader, RecordsFinishedAfterTheWatchBegan)
{
    struct Case {
        const char* name;
        QByteArray before; // the file when the watch began
        QByteArray written;
        // Read means that new content was read, not that a QSO was found: a header line alone
        // gives Read with no QSOs.
        Kind kind;
        QList<QVariantMap> qsos;
    };
    // A value runs to the next '<' and is then cut to its length. "<comment:10>CQ DX <eor>" has
    // only 6 characters before the '<', so the blank stays in the value. In "<comment:3>a>bcdef "
    // the text after the last '>' is "bcdef ", cut to "bcd". The name Jörg has length 4 although
    // it takes 5 bytes in UTF-8. A field with an unusable length is left out, while the rest of
    // its record is still handed on.
    const QList<Case> cases {
        { "a record", kHeader, kRecord + "\n", Kind::Read, { kRecordFields } },
        { "a field with a type indicator is passed over", kHeader,
            QByteArray(kRecord).replace("<qso_date:8>", "<qso_date:8:D>") + "\n", Kind::Read,
            { without(kRecordFields, "qso_date") } },
        { "the header line alone", "", kHeader, Kind::Read, {} },
        { "a record without its line feed yet is not finished", kHeader, kRecord + "\n<call:4>K1AB <eo", Kind::Read,
            { kRecordFields } },
        { "a value shorter than its length takes the blank after it", kHeader, "<comment:10>CQ DX <eor>\n", Kind::Read,
            { fromPairs({ { "comment", "CQ DX " } }) } },
        { "length 0 stores the empty text", kHeader, "<name:0><call:4>K1AB <eor>\n", Kind::Read,
            { fromPairs({ { "name", "" }, { "call", "K1AB" } }) } },
        { "a later field of the same name wins", kHeader, "<call:4>K1AB <call:4>K2CD <eor>\n", Kind::Read,
            { fromPairs({ { "call", "K2CD" } }) } },
        { "a value holding '>' keeps what follows the last '>', cut to the length", kHeader,
            "<comment:3>a>bcdef <eor>\n", Kind::Read, { fromPairs({ { "comment", "bcd" } }) } },
        { "names are kept as written; sign allowed, negative or non-numbers passed over", kHeader,
            "<CALL:4>K1AB <Gridsquare:+4>FN42 <mode:-1>JT65 <band:x>20m <freq:>14 <eor>\n", Kind::Read,
            { fromPairs({ { "CALL", "K1AB" }, { "Gridsquare", "FN42" } }) } },
        { "a length beyond 64 bits is passed over", kHeader, "<call:99999999999999999999>K1AB <band:3>20m <eor>\n",
            Kind::Read, { fromPairs({ { "band", "20m" } }) } },
        { "an end-of-record marker in capitals is not read", kHeader, "<call:4>K1AB <EOR>\n", Kind::Read, {} },
        { "lengths count UTF-16 units", kHeader, "<name:4>J\xc3\xb6rg <eor>\n", Kind::Read,
            { fromPairs({ { "name", "J\xc3\xb6rg" } }) } },
        { "nothing written", kHeader + kRecord + "\n", "", Kind::Unchanged, {} },
        { "records of before the watch stay handed on", kHeader + kRecord + "\n", "<call:4>K1AB <eor>\n", Kind::Read,
            { fromPairs({ { "call", "K1AB" } }) } },
        { "a record begun before the watch and finished after it", kHeader + "<call:4>K1AB ", "<eor>\n", Kind::Read,
            { fromPairs({ { "call", "K1AB" } }) } },
        { "a damaged byte in a record of before the watch is never read", kHeader + "<call:4>K1\xff\xfe <eor>\n",
            kRecord + "\n", Kind::Read, { kRecordFields } },
        { "a damaged record is skipped, the next one handed on", kHeader, "<call:4>K1\xff\xfe <eor>\n" + kRecord + "\n",
            Kind::Read, { kRecordFields } },
        { "two records in one write, in file order", kHeader, "<call:4>K1AB <eor>\n<call:4>K2CD <eor>\n", Kind::Read,
            { fromPairs({ { "call", "K1AB" } }), fromPairs({ { "call", "K2CD" } }) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto reader = startedOn(dir, c.before);
        // Append leaves the marked bytes in place. Truncate would make this a log written anew,
        // which follows other rules.
        writeFile(dir, c.written, QIODevice::Append);
        const AdifLogReader::Records records = reader->readNew();
        EXPECT_EQ(records.kind, c.kind);
        EXPECT_EQ(records.qsos, c.qsos);
        // A second call without a write in between finds nothing, even when the first one left an
        // unfinished record behind.
        EXPECT_EQ(reader->readNew().kind, Kind::Unchanged);
    }
}

TEST(AdifLogReader, TheLogOfWsjtx261)
{
    QFile fixture(QStringLiteral(QM_FIXTURES_DIR "/wsjtx-2.6.1/wsjtx_log.adi"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray log = fixture.readAll();
    // Splits the real log at its last record, which works because a record there begins with its
    // call field. All before that point is in the file when the watch begins, so just one QSO may
    // come back.
    const qsizetype lastRecord = log.lastIndexOf("<call:");
    QTemporaryDir dir;
    const auto reader = startedOn(dir, log.first(lastRecord));
    writeFile(dir, log.sliced(lastRecord), QIODevice::Append);
    const AdifLogReader::Records records = reader->readNew();
    // Stops the test here if the list is empty, as at(0) below needs an element.
    ASSERT_EQ(records.qsos.size(), 1);
    EXPECT_EQ(records.qsos.at(0),
        fromPairs({ { "call", "K1ABC" }, { "gridsquare", "FN42" }, { "mode", "FT8" }, { "rst_sent", "-12" },
            { "rst_rcvd", "-10" }, { "qso_date", "20261217" }, { "time_on", "080555" }, { "qso_date_off", "20261217" },
            { "time_off", "080555" }, { "band", "20m" }, { "freq", "14.074700" }, { "station_callsign", "W9XYZ" },
            { "my_gridsquare", "EN52" }, { "tx_pwr", "50" }, { "comment", "QRP \"5W\" test" } }));
}

// The reader gets no mark, and nothing ever creates the file. The expected message names the file
// without its folder, so the random name of the temporary folder doesn't matter.
TEST(AdifLogReader, AMissingFileFails)
{
    QTemporaryDir dir;
    AdifLogReader reader(dir.filePath(QStringLiteral("wsjtx_log.adi")));
    const AdifLogReader::Records records = reader.readNew();
    EXPECT_EQ(records.kind, Kind::Failed);
    EXPECT_EQ(records.error,
        QString::fromUtf8("The file \u201Cwsjtx_log.adi\u201D couldn\u2019t be opened because "
                          "there is no such file."));
}

TEST(AdifLogReader, EachRecordIsHandedOnOnce)
{
    QTemporaryDir dir;
    const auto reader = startedOn(dir, kHeader + kRecord + "\n");
    const QString path = dir.filePath(QStringLiteral("wsjtx_log.adi"));

    // A touch changes nothing that is read.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // setFileTime needs an open file. The 90 seconds make the time differ from that of the write
    // just before, so a reader going by the time alone would report a change.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(90), QFileDevice::FileModificationTime));
    EXPECT_EQ(reader->readNew().kind, Kind::Unchanged);

    // A record written in two parts: handed on when finished.
    writeFile(dir, "<call:4>K1AB <gri", QIODevice::Append);
    AdifLogReader::Records records = reader->readNew();
    EXPECT_EQ(records.kind, Kind::Read);
    EXPECT_TRUE(records.qsos.isEmpty());
    writeFile(dir, "dsquare:4>FN31 <eor>\n", QIODevice::Append);
    records = reader->readNew();
    EXPECT_EQ(records.qsos, QList<QVariantMap> { fromPairs({ { "call", "K1AB" }, { "gridsquare", "FN31" } }) });
    EXPECT_EQ(reader->readNew().kind, Kind::Unchanged);

    // Two at once, as when two writes were merged into one event.
    writeFile(dir, "<call:4>K2CD <eor>\n<call:4>K3EF <eor>\n", QIODevice::Append);
    EXPECT_EQ(calls(reader->readNew().qsos), (QStringList { QStringLiteral("K2CD"), QStringLiteral("K3EF") }));
}

TEST(AdifLogReader, AFileWrittenAnewOrReplaced)
{
    struct Case {
        const char* name;
        bool replace; // another file takes the path; otherwise the same file is written anew
        // Set when fileGone() is called before the new file appears. Only then are the QSOs
        // already in the new file looked at by the time they ended.
        bool seenGone; // the watch saw the path name no file before
        QStringList calls; // handed on from the new content "K8AA, K9BB" and a later "K7CC"
    };
    const QList<Case> cases {
        { "written anew in place: only what is finished from then on", false, false, { "K7CC" } },
        { "replaced in one step (renamed over it): the same", true, false, { "K7CC" } },
        { "made again after the old one was gone: the QSOs that ended after that", true, true, { "K9BB", "K7CC" } },
    };
    // Given in UTC. The record times have to be taken as UTC too, or the outcome would depend on
    // the time zone of the machine.
    const QDateTime gone = QDateTime(QDate(2026, 12, 17), QTime(8, 0), QTimeZone::utc());
    // K8AA ended before the old log went, K9BB and K7CC after.
    const auto record = [](const char* call, const char* timeOff) {
        // All records start at 07:45, before the old log went at 08:00, so only the end can tell
        // them apart: K8AA ended at 07:46 and is old, K9BB ended at 08:01 and is new.
        return QByteArray("<call:4>") + call + " <qso_date:8>20261217 <time_on:6>074500 <time_off:6>" + timeOff
            + " <eor>\n";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Two records make the old log longer than the new one at both reads: 330 bytes against
        // 178, then 255 once K7CC is added.
        const auto reader = startedOn(dir, kHeader + kRecord + "\n" + kRecord + "\n");
        const QString path = dir.filePath(QStringLiteral("wsjtx_log.adi"));
        const QByteArray content = kHeader + record("K8AA", "074600") + record("K9BB", "080100");
        if (c.replace) {
            const QString other = dir.filePath(QStringLiteral("new.adi"));
            QFile made(other);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
            made.write(content);
            // Flushes the content before the file takes over the path.
            made.close();
            if (c.seenGone)
                reader->fileGone(gone);
            // QFile::rename doesn't overwrite, so the old file is removed first. No read falls in
            // between, so unless fileGone() was called the reader meets the replacement as one
            // step.
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(other, path));
        } else {
            // Truncates and refills the same file, so the path never lacks one.
            writeFile(dir, content);
        }
        // This read comes before K7CC is written. In the first two cases it must give nothing,
        // although the file holds two finished records; in the third it gives K9BB.
        QStringList got = calls(reader->readNew().qsos);
        writeFile(dir, record("K7CC", "080500"), QIODevice::Append);
        got += calls(reader->readNew().qsos);
        EXPECT_EQ(got, c.calls);
    }
}

TEST(AdifLogReader, OfAFileMadeAgainOnlyQsosThatEndedAfterTheOldOneWent)
{
    const QDateTime gone = QDateTime(QDate(2026, 12, 17), QTime(8, 0), QTimeZone::utc());
    struct Case {
        const char* name;
        QByteArray record;
        bool handedOn;
    };
    // With the old log gone at 08:00, an end at 07:56:00 still counts as new and one at 07:54:59
    // doesn't, so the limit lies between them. A time may have four digits, as in 0801. An end
    // earlier than its start belongs to the next day: 23:59 to 00:01 on the 17th ends on the 18th
    // and is new, whereas read as the 17th it would be old.
    const QList<Case> cases {
        { "ended an hour before", "<call:4>K1AA <qso_date:8>20261217 <time_on:6>065900 <time_off:6>070000 <eor>",
            false },
        { "ended the day before", "<call:4>K1AA <qso_date:8>20261216 <time_on:6>080000 <time_off:6>080100 <eor>",
            false },
        { "ended a minute after", "<call:4>K1AA <qso_date:8>20261217 <time_on:6>080000 <time_off:6>080100 <eor>",
            true },
        { "ended within the allowance for clocks",
            "<call:4>K1AA <qso_date:8>20261217 <time_on:6>075400 <time_off:6>075600 <eor>", true },
        { "ended just beyond it", "<call:4>K1AA <qso_date:8>20261217 <time_on:6>075300 <time_off:6>075459 <eor>",
            false },
        { "without time_off the start counts", "<call:4>K1AA <qso_date:8>20261217 <time_on:4>0801 <eor>", true },
        { "qso_date_off names the day it ended",
            "<call:4>K1AA <qso_date:8>20261216 <time_on:6>235900 <qso_date_off:8>20261217 <time_off:6>080100 <eor>",
            true },
        { "past midnight without qso_date_off: the next day",
            "<call:4>K1AA <qso_date:8>20261217 <time_on:6>235900 <time_off:6>000100 <eor>", true },
        { "no time: can't be new, passed over", "<call:4>K1AA <eor>", false },
        { "a date that is none: passed over", "<call:4>K1AA <qso_date:8>2026-12- <time_on:6>080100 <eor>", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto reader = startedOn(dir, kHeader + kRecord + "\n");
        const QString path = dir.filePath(QStringLiteral("wsjtx_log.adi"));
        reader->fileGone(gone);
        ASSERT_TRUE(QFile::remove(path));
        // The path is free by now, so this creates a new file. The line feed finishes the record,
        // which leaves its times as the only reason to pass it over.
        writeFile(dir, kHeader + c.record + "\n");
        EXPECT_EQ(reader->readNew().qsos.size(), c.handedOn ? 1 : 0);
    }

    // The old file itself moved away and back, grown meanwhile by an old QSO and a new one.
    QTemporaryDir dir;
    const auto reader = startedOn(dir, kHeader + kRecord + "\n");
    const QString path = dir.filePath(QStringLiteral("wsjtx_log.adi"));
    // Unlike in the loop, the same file comes back under its old name, with its earlier content
    // intact and more behind it.
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".away")));
    reader->fileGone(gone);
    QFile away(path + QStringLiteral(".away"));
    ASSERT_TRUE(away.open(QIODevice::WriteOnly | QIODevice::Append));
    // Picks cases by position: 0 ended at 07:00 and is old, 2 ended at 08:01 and is new. A case
    // inserted before them would change what is tested here.
    away.write(cases.at(0).record + "\n" + cases.at(2).record + "\n");
    away.close();
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".away"), path));
    // One QSO: neither the record from before the watch nor the one that ended at 07:00 may be
    // handed on.
    EXPECT_EQ(reader->readNew().qsos.size(), 1);
}
