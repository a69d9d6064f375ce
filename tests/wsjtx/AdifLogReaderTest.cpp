#include "wsjtx/AdifLogReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qm::AdifLogReader;
using Kind = qm::AdifLogReader::Newest::Kind;

namespace {

const QByteArray kHeader = "WSJT-X ADIF Export<eoh>\n";
const QByteArray kRecord = "<call:5>CALL2 <gridsquare:4>FN42 <mode:4>JT65 <rst_sent:3>-15 <rst_rcvd:3>-12 "
                           "<qso_date:8>20150101 <time_on:6>123400 <band:3>20m <freq:9>14.076000 <eor>";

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

const QVariantMap kRecordFields = fromPairs(
    { { "call", "CALL2" }, { "gridsquare", "FN42" }, { "mode", "JT65" }, { "rst_sent", "-15" }, { "rst_rcvd", "-12" },
        { "qso_date", "20150101" }, { "time_on", "123400" }, { "band", "20m" }, { "freq", "14.076000" } });

QVariantMap without(QVariantMap map, const char* key)
{
    map.remove(QString::fromUtf8(key));
    return map;
}

} // namespace

TEST(AdifLogReader, NewestRecordFromFixtureFiles)
{
    struct Case {
        const char* name;
        QByteArray file;
        Kind kind;
        QVariantMap qso;
    };
    const QList<Case> cases {
        { "the record before the last line feed", kHeader + kRecord + "\n", Kind::New, kRecordFields },
        { "a field with a type indicator is passed over",
            kHeader + QByteArray(kRecord).replace("<qso_date:8>", "<qso_date:8:D>") + "\n", Kind::New,
            without(kRecordFields, "qso_date") },
        { "the header line alone", kHeader, Kind::NoRecord, {} },
        { "a record line without its line feed yet: the line before it", kHeader + kRecord + "\n<call:4>K1AB <eo",
            Kind::New, kRecordFields },
        { "a value shorter than its length takes the blank after it", kHeader + "<comment:10>CQ DX <eor>\n", Kind::New,
            fromPairs({ { "comment", "CQ DX " } }) },
        { "length 0 stores the empty text", kHeader + "<name:0><call:4>K1AB <eor>\n", Kind::New,
            fromPairs({ { "name", "" }, { "call", "K1AB" } }) },
        { "a later field of the same name wins", kHeader + "<call:4>K1AB <call:4>K2CD <eor>\n", Kind::New,
            fromPairs({ { "call", "K2CD" } }) },
        { "a value holding '>' keeps what follows the last '>', cut to the length",
            kHeader + "<comment:3>a>bcdef <eor>\n", Kind::New, fromPairs({ { "comment", "bcd" } }) },
        { "names are kept as written; sign allowed, negative or non-numbers passed over",
            kHeader + "<CALL:4>K1AB <Gridsquare:+4>FN42 <mode:-1>JT65 <band:x>20m <freq:>14 <eor>\n", Kind::New,
            fromPairs({ { "CALL", "K1AB" }, { "Gridsquare", "FN42" } }) },
        { "a length beyond 64 bits is passed over", kHeader + "<call:99999999999999999999>K1AB <band:3>20m <eor>\n",
            Kind::New, fromPairs({ { "band", "20m" } }) },
        { "an end-of-record marker in capitals is not read", kHeader + "<call:4>K1AB <EOR>\n", Kind::NoRecord, {} },
        { "lengths count UTF-16 units", kHeader + "<name:4>J\xc3\xb6rg <eor>\n", Kind::New,
            fromPairs({ { "name", "J\xc3\xb6rg" } }) },
        { "an empty file", "", Kind::NoRecord, {} },
        { "one line without a line feed", kRecord, Kind::NoRecord, {} },
        { "a damaged byte in an older record is never read", kHeader + "<call:4>K1\xff\xfe <eor>\n" + kRecord + "\n",
            Kind::New, kRecordFields },
        { "a damaged byte in the newest record", kHeader + "<call:4>K1\xff\xfe <eor>\n", Kind::Failed, {} },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdifLogReader reader(writeFile(dir, c.file));
        const AdifLogReader::Newest newest = reader.readNewest();
        EXPECT_EQ(newest.kind, c.kind);
        EXPECT_EQ(newest.qso, c.qso);
        if (c.kind == Kind::Failed) {
            EXPECT_EQ(newest.error,
                QString::fromUtf8("The file \u201Cwsjtx_log.adi\u201D couldn\u2019t be opened "
                                  "using text encoding Unicode (UTF-8)."));
        }
    }
}

TEST(AdifLogReader, MissingFileFails)
{
    QTemporaryDir dir;
    const AdifLogReader reader(dir.filePath(QStringLiteral("wsjtx_log.adi")));
    const AdifLogReader::Newest newest = reader.readNewest();
    EXPECT_EQ(newest.kind, Kind::Failed);
    EXPECT_EQ(newest.error,
        QString::fromUtf8("The file \u201Cwsjtx_log.adi\u201D couldn\u2019t be opened because "
                          "there is no such file."));
}

TEST(AdifLogReader, ARecordLineSeenAgainIsNotHandedOnTwice)
{
    QTemporaryDir dir;
    AdifLogReader reader(writeFile(dir, kHeader + kRecord + "\n"));
    AdifLogReader::Newest newest = reader.readNewest();
    ASSERT_EQ(newest.kind, Kind::New);
    reader.handedOn(newest.line);

    // Written again without a new record, or with a new record only in part: the same line again.
    EXPECT_EQ(reader.readNewest().kind, Kind::Seen);
    writeFile(dir, "<call:4>K1AB <gri", QIODevice::Append);
    EXPECT_EQ(reader.readNewest().kind, Kind::Seen);

    // The rest of the new record arrives: a new QSO.
    writeFile(dir, "dsquare:4>FN31 <eor>\n", QIODevice::Append);
    newest = reader.readNewest();
    ASSERT_EQ(newest.kind, Kind::New);
    EXPECT_EQ(newest.qso, fromPairs({ { "call", "K1AB" }, { "gridsquare", "FN31" } }));
    reader.handedOn(newest.line);
    EXPECT_EQ(reader.readNewest().kind, Kind::Seen);

    // A line not handed on (say, "Log QSOs" was off) stays new.
    writeFile(dir, kRecord + "\n", QIODevice::Append);
    EXPECT_EQ(reader.readNewest().kind, Kind::New);
    EXPECT_EQ(reader.readNewest().kind, Kind::New);
}
