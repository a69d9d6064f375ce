// The operator's log is only ever read: no file appears beside it, its bytes stay, a program writing
// at the same moment is neither blocked nor disturbed, and many calls may run at once.

#include "FixtureDb.h"
#include "TestSupport.h"

#include "base/RegisteredDefaults.h"
#include "logger/Logger.h"
#include "logstatus/CountQuestions.h"
#include "logstatus/LogDatabase.h"
#include "platform/WorkerPool.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <future>
#include <thread>

using namespace qm;
using namespace qm::test;

namespace {

const char* const rows
    = "INSERT INTO logbook (dxccadif, callsign, band, mode, qsl) VALUES (291, 'K1ABC', '20m', 'JT65', 'R');";
const QVariantMap record { { "DXCC", 291 }, { "Call", "K1ABC" }, { "Band", "20M" } };

QByteArray digest(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class LogDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { p.settings->registerDefaults(registeredDefaults()); }
    TestPlatform p;
};

} // namespace

TEST_F(LogDatabaseTest, ReadingCreatesAndChangesNothing)
{
    for (const char* journal : { "DELETE", "WAL" }) {
        FixtureDb db(QStringLiteral("PRAGMA journal_mode=%1;").arg(journal) + rumlogSchema + rows);
        const QStringList files = db.files();
        ASSERT_EQ(files, QStringList { "log.sqlite" }) << journal;
        const QByteArray before = digest(db.path());
        EXPECT_EQ(answerKeys(Logger(p.platform, "RUMlog", db.path()).Status(record)).size(), 16) << journal;
        EXPECT_EQ(db.files(), files) << journal;
        EXPECT_EQ(digest(db.path()), before) << journal;
    }
}

TEST_F(LogDatabaseTest, WalLogWhileItsProgramWrites)
{
    FixtureDb db(QStringLiteral("PRAGMA journal_mode=WAL;") + rumlogSchema);
    SQLite::Database program(db.path().toStdString(), SQLite::OPEN_READWRITE);
    program.exec(rows); // committed into the -wal file only
    const Logger logger(p.platform, "RUMlog", db.path());
    EXPECT_EQ(answerKeys(logger.Status(record)).size(), 16);
    program.exec("BEGIN IMMEDIATE; INSERT INTO logbook (dxccadif, band) VALUES (230, '20m');");
    EXPECT_EQ(logger.Status({ { "DXCC", 230 }, { "Band", "20M" } }), QVariantMap()); // not yet committed
    EXPECT_NO_THROW(program.exec("COMMIT;"));
    EXPECT_TRUE(answerKeys(logger.Status({ { "DXCC", 230 }, { "Band", "20M" } })).contains("EntityWorked"));
}

TEST_F(LogDatabaseTest, RollbackLogWhileItsProgramHoldsAWriteLock)
{
    FixtureDb db(QString(rumlogSchema) + rows);
    SQLite::Database program(db.path().toStdString(), SQLite::OPEN_READWRITE);
    program.exec("BEGIN IMMEDIATE; INSERT INTO logbook (dxccadif, band) VALUES (230, '20m');");
    const Logger logger(p.platform, "RUMlog", db.path());
    EXPECT_EQ(answerKeys(logger.Status(record)).size(), 16);
    EXPECT_NO_THROW(program.exec("COMMIT;")); // our reader is gone: the commit is not kept waiting
    EXPECT_TRUE(answerKeys(logger.Status({ { "DXCC", 230 }, { "Band", "20M" } })).contains("EntityWorked"));
}

TEST_F(LogDatabaseTest, ManyCallsAtOnce)
{
    FixtureDb rumlog(QString(rumlogSchema) + rows);
    FixtureDb aether(QString(aetherSchema)
        + "INSERT INTO ZCALLBOOKENTRY (Z_PK, ZDXCC) VALUES (1, 291);"
          "INSERT INTO ZQSO (Z_PK, ZCALLBOOKINFO, ZCALLSIGN, ZBAND, ZMODE) VALUES (1, 1, 'K1ABC', '20m', 'JT9');"
          "INSERT INTO ZQSLSTATUS (ZQSO, ZRECEIVED, ZQSLMETHOD) VALUES (1, 1, 'LoTW');");
    const Logger first(p.platform, "RUMlog", rumlog.path());
    const Logger second(p.platform, "Aether", aether.path());
    const std::optional<QVariantMap> expectedFirst = first.Status(record);
    const std::optional<QVariantMap> expectedSecond = second.Status(record);
    ASSERT_EQ(answerKeys(expectedFirst).size(), 16);
    ASSERT_EQ(answerKeys(expectedSecond).size(), 16);
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const Logger& logger = t % 2 ? second : first;
                if (logger.Status(record) != (t % 2 ? expectedSecond : expectedFirst))
                    ++mismatches;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

// A call binds each of its statements once; none is compiled again for the values bound, a LIKE pattern's
// included.
TEST(LogDatabase, BoundValuesLeaveTheStatementAsPrepared)
{
    FixtureDb db(QString(rumlogSchema) + rows);
    const auto log = LogDatabase::open(db.path());
    ASSERT_TRUE(log);
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(log->connection().getHandle(),
                  "SELECT COUNT(*) FROM logbook WHERE locator LIKE ? AND callsign = ? COLLATE NOCASE AND dxccadif = ?",
                  -1, &query, nullptr),
        SQLITE_OK);
    sqlite3_bind_text(query, 1, "FN42%", -1, SQLITE_STATIC);
    sqlite3_bind_text(query, 2, "k1abc", -1, SQLITE_STATIC);
    sqlite3_bind_int(query, 3, 291);
    EXPECT_EQ(sqlite3_step(query), SQLITE_ROW);
    EXPECT_EQ(sqlite3_stmt_status(query, SQLITE_STMTSTATUS_REPREPARE, 0), 0);
    sqlite3_finalize(query);
}

TEST(LogDatabase, AWritersLongLockEndsTheAsking)
{
    // Each statement kept out by the lock would wait the whole busy time-out: the first one ends the call.
    FixtureDb db(QString(rumlogSchema) + rows);
    CountQuestions questions;
    const int v = questions.addValue(qlonglong(291));
    for (const char* key : { "EntityWorked", "EntityWorkedOnBand", "EntityWorkedOnMode" })
        questions.add({ key, "logbook", 0, { { "dxccadif = ?", { v } } } });
    const auto reader = LogDatabase::open(db.path());
    ASSERT_TRUE(reader);
    int waits = 0; // counts the statements that met the lock, without waiting
    sqlite3_busy_handler(
        reader->connection().getHandle(), [](void* n, int) { return ++*static_cast<int*>(n), 0; }, &waits);

    SQLite::Database program(db.path().toStdString(), SQLite::OPEN_READWRITE);
    program.exec("BEGIN EXCLUSIVE; INSERT INTO logbook (dxccadif) VALUES (1);");
    EXPECT_FALSE(questions.askOneByOne(reader->connection())); // what was found before is no answer
    EXPECT_EQ(waits, 1);
    bool busy = false;
    EXPECT_FALSE(questions.askCombined(reader->connection(), { { "logbook", "logbook" } }, busy));
    EXPECT_TRUE(busy);
    program.exec("COMMIT;");

    EXPECT_EQ(questions.askOneByOne(reader->connection()).value_or(QVariantMap()).size(), 3);
    EXPECT_EQ(
        questions.askCombined(reader->connection(), { { "logbook", "logbook" } }, busy).value_or(QVariantMap()).size(),
        3);
    EXPECT_FALSE(busy);
}

// The program's end cancels the work of its pools: a query in the middle of it stops instead of running on.
TEST(LogDatabase, CancelledWorkStopsItsQuery)
{
    FixtureDb db(QString(rumlogSchema) + rows);
    WorkerPool pool(QStringLiteral("test"), 1, 0, WorkerPool::AtQuit::Drop);
    std::atomic<bool> asking { false };
    std::promise<std::optional<QString>> answer;
    pool.start([&] {
        const auto reader = LogDatabase::open(db.path());
        asking = true;
        // Minutes of work unless it is stopped.
        answer.set_value(reader->firstText("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                           "WHERE i < 4000000000) SELECT 'counted ' || count(*) FROM n"));
    });
    while (!asking)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(pool.quit(std::chrono::milliseconds(0), std::chrono::seconds(60)));
    EXPECT_FALSE(answer.get_future().get());
}

TEST(LogDatabase, QuotedIdentifier)
{
    EXPECT_EQ(quotedIdentifier("qso_table_v7"), "\"qso_table_v7\"");
    EXPECT_EQ(quotedIdentifier("a\"b"), "\"a\"\"b\"");
}

TEST(LogDatabase, LookingAtTheLogKeepsTheLocksOfCallsReadingIt)
{
    // The locks on a file belong to the process: a plain descriptor of the log closed by one status call
    // would drop the read lock of another, and the logging program could then write under that reader.
    const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
    ASSERT_FALSE(sqlite3.isEmpty()) << "sqlite3 is installed by scripts/install-deps.sh";
    FixtureDb db(QString(rumlogSchema) + rows);
    const auto reading = LogDatabase::open(db.path());
    ASSERT_TRUE(reading);
    SQLite::Statement rowsBeingRead(reading->connection(), "SELECT * FROM logbook");
    ASSERT_TRUE(rowsBeingRead.executeStep()); // holds the read lock until the statement ends

    EXPECT_TRUE(LogDatabase::open(db.path())); // another call looks at the log's header, then lets it go
    // The logging program, another process, tries to write at once.
    QProcess program;
    program.start(sqlite3, { db.path(), "BEGIN EXCLUSIVE; INSERT INTO logbook (dxccadif) VALUES (1); COMMIT;" });
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_NE(program.exitCode(), 0) << "the program wrote while a status call was reading";
    EXPECT_TRUE(program.readAllStandardError().contains("locked"));
}
