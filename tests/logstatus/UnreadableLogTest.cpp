// A log that can't be read gives no answer, never an empty one that would show every station as new,
// and says why in one ERROR line per change of its state: locked by its program longer than the busy
// time-out, deleted, moved, or behind a dangling link. A WAL-mode log whose -wal holds QSOs but whose
// -shm is missing is read whole, with nothing created or changed beside it.

#include "FixtureDb.h"
#include "TestSupport.h"

#include "logger/Logger.h"
#include "base/RegisteredDefaults.h"

#include <SQLiteCpp/Database.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace qm;
using namespace qm::test;

namespace {

// A logging program's log: its tables, and one QSO with entity 'dxcc' on 20 m under row key 'n'.
struct ProgramLog {
    const char* program;
    QString schema;
    std::function<QString(int n, int dxcc)> qso;
};

const ProgramLog programLogs[] = {
    { "RUMlog", rumlogSchema,
        [](int, int dxcc) {
            return QStringLiteral("INSERT INTO logbook (dxccadif, callsign, band, mode, qsl) VALUES (%1, 'K1ABC', "
                                  "'20m', 'JT65', 'R');")
                .arg(dxcc);
        } },
    { "Aether", aetherSchema,
        [](int n, int dxcc) {
            return QStringLiteral("INSERT INTO ZCALLBOOKENTRY (Z_PK, ZDXCC) VALUES (%1, %2);"
                                  "INSERT INTO ZQSO (Z_PK, ZCALLBOOKINFO, ZCALLSIGN, ZBAND, ZMODE) VALUES (%1, %1, "
                                  "'K1ABC', '20m', 'JT65');")
                .arg(n)
                .arg(dxcc);
        } },
    { "MacLoggerDX", QStringLiteral("CREATE TABLE qso_table_v1 ") + mldxColumns + QStringLiteral(";"),
        [](int, int dxcc) {
            return QStringLiteral("INSERT INTO qso_table_v1 (dxcc_id, call, band_tx, mode, qsl_received) VALUES (%1, "
                                  "'K1ABC', '20m', 'JT65', 'LOTW');")
                .arg(dxcc);
        } },
};

QVariantMap entity(int dxcc)
{
    return { { "DXCC", dxcc }, { "Band", "20M" } };
}

QStringList errorLines(const LogCapture& log)
{
    QStringList errors;
    for (const QString& line : log.lines())
        if (line.contains(QLatin1String(" ERROR ")))
            errors.append(line);
    return errors;
}

// The files of a folder with a digest of each: what the operator would find there.
QStringList folderState(const QString& folder)
{
    QStringList state;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        QFile file(folder + QLatin1Char('/') + name);
        file.open(QIODevice::ReadOnly);
        state.append(name + QLatin1Char(' ')
            + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    }
    return state;
}

class UnreadableLog : public ::testing::Test {
protected:
    void SetUp() override { p.settings->registerDefaults(registeredDefaults()); }
    TestPlatform p;
};

} // namespace

TEST_F(UnreadableLog, LockedLongerThanTheBusyTimeOutThenReleased)
{
    for (const ProgramLog& log : programLogs) {
        FixtureDb db(log.schema + log.qso(1, 291));
        const Logger logger(p.platform, log.program, db.path());
        LogCapture capture;
        SQLite::Database program(db.path().toStdString(), SQLite::OPEN_READWRITE);
        program.exec("BEGIN EXCLUSIVE;");

        EXPECT_EQ(logger.Status(entity(291)), std::nullopt) << log.program;
        EXPECT_EQ(logger.Status(entity(291)), std::nullopt) << log.program;
        const QStringList whileLocked = errorLines(capture);
        ASSERT_EQ(whileLocked.size(), 1) << log.program << ": " << whileLocked.join('\n').toStdString();
        EXPECT_TRUE(whileLocked.at(0).contains("Can't read " + db.path() + ": busy")) << log.program;
        EXPECT_FALSE(capture.contains("Can't find DB table")) << log.program;

        program.exec("COMMIT;");
        EXPECT_TRUE(answerKeys(logger.Status(entity(291))).contains("EntityWorked")) << log.program;
        const QStringList afterwards = errorLines(capture);
        ASSERT_EQ(afterwards.size(), 2) << log.program;
        EXPECT_TRUE(afterwards.at(1).endsWith(db.path() + " can be read again")) << log.program;
    }
}

TEST_F(UnreadableLog, GoneOneErrorLinePerChangeOfState)
{
    // Each way takes the log away and puts it back; the path the Logger was given stays the same.
    struct Way {
        const char* name;
        const char* line; // what the ERROR line says about the file
        std::function<void(const QString& path, const QString& folder)> away;
        std::function<void(const QString& path, const QString& folder)> back;
    };
    const Way ways[] = {
        { "deleted", ": there is no such file",
            [](const QString& path, const QString& folder) {
                QFile::copy(path, folder + "/saved");
                QFile::remove(path);
            },
            [](const QString& path, const QString& folder) { QFile::rename(folder + "/saved", path); } },
        { "moved", ": there is no such file",
            [](const QString& path, const QString& folder) { QFile::rename(path, folder + "/elsewhere.sqlite"); },
            [](const QString& path, const QString& folder) { QFile::rename(folder + "/elsewhere.sqlite", path); } },
        { "dangling link", ": it is a link to ",
            [](const QString& path, const QString&) { QFile::rename(path + ".target", path + ".gone"); },
            [](const QString& path, const QString&) { QFile::rename(path + ".gone", path + ".target"); } },
    };
    for (const ProgramLog& log : programLogs) {
        for (const Way& way : ways) {
            const std::string context = std::string(log.program) + ", " + way.name;
            FixtureDb db(log.schema + log.qso(1, 291));
            QString path = db.path();
            if (QLatin1String(way.name) == QLatin1String("dangling link")) {
                QFile::rename(path, path + ".target");
                ASSERT_TRUE(QFile::link(path + ".target", path)) << context;
            }
            const Logger logger(p.platform, log.program, path);
            LogCapture capture;
            ASSERT_TRUE(answerKeys(logger.Status(entity(291))).contains("EntityWorked")) << context;

            way.away(path, db.folder());
            for (int call = 0; call < 3; ++call)
                EXPECT_EQ(logger.Status(entity(291)), std::nullopt) << context;
            QStringList errors = errorLines(capture);
            ASSERT_EQ(errors.size(), 1) << context << ": " << errors.join('\n').toStdString();
            EXPECT_TRUE(errors.at(0).contains("Can't open " + path + way.line)) << context;

            way.back(path, db.folder());
            for (int call = 0; call < 3; ++call)
                EXPECT_TRUE(answerKeys(logger.Status(entity(291))).contains("EntityWorked")) << context;
            errors = errorLines(capture);
            ASSERT_EQ(errors.size(), 2) << context;
            EXPECT_TRUE(errors.at(1).endsWith(path + " can be read again")) << context;

            way.away(path, db.folder());
            EXPECT_EQ(logger.Status(entity(291)), std::nullopt) << context;
            EXPECT_EQ(errorLines(capture).size(), 3) << context;
        }
    }
}

TEST_F(UnreadableLog, WalWithoutShmIsReadWhole)
{
    QTemporaryDir copies;
    for (const ProgramLog& log : programLogs) {
        // The program's own folder: its connection stays open, so its last QSOs are in the -wal only.
        FixtureDb live(QStringLiteral("PRAGMA journal_mode=WAL;") + log.schema + log.qso(1, 1001));
        SQLite::Database program(live.path().toStdString(), SQLite::OPEN_READWRITE);
        program.exec("PRAGMA wal_autocheckpoint=0; PRAGMA wal_checkpoint(TRUNCATE);");
        for (int n = 2; n <= 5; ++n)
            program.exec(log.qso(n, 1000 + n).toStdString());
        // What a crash, or a copy or sync of the folder without the -shm file, leaves for us to read.
        QTemporaryDir operatorFolder;
        const QString path = operatorFolder.filePath("log.sqlite");
        const auto takeFiles = [&] {
            for (const QString& suffix : { QString(), QStringLiteral("-wal") }) {
                QFile::remove(path + suffix);
                ASSERT_TRUE(QFile::copy(live.path() + suffix, path + suffix));
            }
        };
        takeFiles();
        const QStringList before = folderState(operatorFolder.path());
        ASSERT_EQ(before.size(), 2) << log.program;
        ASSERT_TRUE(before.at(1).startsWith("log.sqlite-wal ")) << log.program;

        {
            // The private copies go to the temporary folder, here one of this test's own.
            const EnvOverride tmpdir("TMPDIR", copies.path().toUtf8());
            const Logger logger(p.platform, log.program, path);
            for (int dxcc = 1001; dxcc <= 1005; ++dxcc)
                EXPECT_TRUE(answerKeys(logger.Status(entity(dxcc))).contains("EntityWorked"))
                    << log.program << " " << dxcc;
            EXPECT_EQ(folderState(operatorFolder.path()), before) << log.program;
            // One private copy serves every call while the log's files stay as they are.
            EXPECT_EQ(QDir(copies.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1) << log.program;

            // Another QSO reaches the files: the copy is made again.
            program.exec(log.qso(6, 1006).toStdString());
            takeFiles();
            EXPECT_TRUE(answerKeys(logger.Status(entity(1006))).contains("EntityWorked")) << log.program;
            EXPECT_EQ(QDir(copies.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1) << log.program;
        }
        EXPECT_TRUE(QDir(copies.path()).isEmpty()) << log.program;
    }
}
