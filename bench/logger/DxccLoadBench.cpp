// Loading Club-Log-sized DXCC databases (400 entities, 30,000 prefixes, 20,000 whole call signs; RUMlog's
// DXCC.rsd of the same size with 300 areas) through RUMlogNGinit() and RUMloginit(), beside the per-row
// queries of the first form, each with and without an index on the entity column the joins look up.

#include "LiteralDxccLoads.h"

#include "logger/Logger.h"
#include "platform/Alerts.h"
#include "platform/Application.h"
#include "platform/Settings.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

namespace {

// Every entity reference below is drawn from 1 to kEntities, so each prefix, call sign and area
// finds an entity row. kPrefixes is also the least table size the Fixture constructor accepts.
constexpr int kEntities = 400;
constexpr int kPrefixes = 30000;
constexpr int kCallsigns = 20000;
constexpr int kAreas = 300;

// Aborts on a critical alert, so that a load which reports failure ends the run instead of being
// timed as a fast one.
class SilentAlerts final : public qm::Alerts {
public:
    void showCritical(const QString& message, const QString&) override
    {
        std::fprintf(stderr, "unexpected alert: %s\n", qPrintable(message));
        std::abort();
    }
};

class StayingApplication final : public qm::Application {
public:
    void terminate() override { std::abort(); }
};

std::string numbered(const char* stem, int n)
{
    std::string text(stem);
    text += std::to_string(n);
    return text;
}

enum class Program { RUMlog, RUMlogNG };

// Rows of the two layouts, in the same shape: entity rows (every 25th deleted for RUMlogNG), one or two
// ITU rows per entity (RUMlogNG), and prefixes and call signs of random entities, one in ten expired.
void generate(Program program, const QString& path, bool indexed)
{
    // SQLite creates a missing database file but not the directories above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    const bool ng = program == Program::RUMlogNG;
    if (ng)
        db.exec("CREATE TABLE dxcc (prefix TEXT, name TEXT, cqz INTEGER, adif INTEGER, deleted INTEGER);"
                "CREATE TABLE prefixes (prefix TEXT, adif INTEGER, start TEXT, end TEXT);"
                "CREATE TABLE callsigns (callsign TEXT, adif INTEGER, start TEXT, end TEXT);"
                "CREATE TABLE itu (itu INTEGER, adif INTEGER);");
    else
        db.exec("CREATE TABLE dxcc (dxcc TEXT, cntry TEXT, zone INTEGER, itu INTEGER, adif INTEGER);"
                "CREATE TABLE prefix (prefix TEXT, dxcc TEXT, fromdate TEXT, todate TEXT);"
                "CREATE TABLE fullcalls (prefix TEXT, dxcc TEXT, fromdate TEXT, todate TEXT);"
                "CREATE TABLE area (area TEXT, dxcc TEXT);");
    // Whether the entity column is indexed is the data file's business; both layouts are measured.
    if (indexed)
        db.exec(ng ? "CREATE INDEX dxcc_adif ON dxcc (adif); CREATE INDEX itu_adif ON itu (adif);"
                   : "CREATE INDEX dxcc_dxcc ON dxcc (dxcc);");
    // One transaction for all rows. Without it each of the more than 50,000 inserts would commit
    // on its own and making the fixture would take far longer.
    SQLite::Transaction transaction(db);
    // The fixed seed, with the same order of draws, gives the indexed and the unindexed database
    // of a program identical rows, so their times differ by the index alone.
    std::mt19937 gen(42);
    SQLite::Statement entity(db, "INSERT INTO dxcc VALUES (?, ?, ?, ?, ?)");
    // A statement is compiled when it is constructed, so naming an absent table would throw here.
    // The SELECT only fills the place: the loop that runs this statement stops at once when ng is
    // false.
    SQLite::Statement itu(db, ng ? "INSERT INTO itu VALUES (?, ?)" : "SELECT ?, ?"); // RUMlog: no itu table
    for (int adif = 1; adif <= kEntities; ++adif) {
        entity.bind(1, numbered("E", adif));
        entity.bind(2, numbered("ENTITY NUMBER ", adif));
        entity.bind(3, int(gen() % 40 + 1));
        // Both layouts have five columns and share one INSERT, but the last two differ: adif and
        // deleted for RUMlogNG, itu and adif for RUMlog. With 400 entities, 16 are marked deleted
        // (25, 50, up to 400).
        if (ng) {
            entity.bind(4, adif);
            entity.bind(5, adif % 25 == 0 ? 1 : 0);
        } else {
            entity.bind(4, int(gen() % 90 + 1));
            entity.bind(5, adif);
        }
        entity.exec();
        // A statement must be reset before it can be bound and run again.
        entity.reset();
        // An odd adif gets two rows and an even one gets one: adif 7 gives 1 + 1 = 2, adif 8 gives
        // 1 + 0 = 1, in all 600 rows for 400 entities.
        for (int n = 0; ng && n < 1 + adif % 2; ++n) {
            itu.bind(1, int(gen() % 90 + 1));
            itu.bind(2, adif);
            itu.exec();
            itu.reset();
        }
    }
    // Fills a table of text, entity, start and end. The entity is written as the layout's dxcc
    // table keys it: the number 17 for RUMlogNG, the text "E17" for RUMlog. Since the text carries
    // i, no prefix or call sign occurs twice.
    const auto insertWindowed = [&](const char* sql, const char* stem, int count) {
        SQLite::Statement insert(db, sql);
        for (int i = 0; i < count; ++i) {
            const int adif = int(gen() % kEntities + 1);
            insert.bind(1, numbered(stem, i));
            if (ng)
                insert.bind(2, adif);
            else
                insert.bind(2, numbered("E", adif));
            insert.bind(3, ng ? "1990-01-01 00:00:00" : "1990-01-01");
            // Rows 0, 10, 20 and so on end in 2001: 3,000 of the prefixes and 2,000 of the call
            // signs.
            const bool expired = i % 10 == 0;
            insert.bind(4,
                ng ? (expired ? "2001-01-01 00:00:00" : "2999-12-31 23:59:59")
                   : (expired ? "2001-01-01" : "2999-12-31"));
            insert.exec();
            insert.reset();
        }
    };
    insertWindowed(
        ng ? "INSERT INTO prefixes VALUES (?, ?, ?, ?)" : "INSERT INTO prefix VALUES (?, ?, ?, ?)", "P", kPrefixes);
    insertWindowed(ng ? "INSERT INTO callsigns VALUES (?, ?, ?, ?)" : "INSERT INTO fullcalls VALUES (?, ?, ?, ?)", "C",
        kCallsigns);
    if (!ng) {
        SQLite::Statement area(db, "INSERT INTO area VALUES (?, ?)");
        for (int i = 0; i < kAreas; ++i) {
            area.bind(1, numbered("A", i) + " Area name");
            area.bind(2, numbered("E", int(gen() % kEntities + 1)));
            area.exec();
            area.reset();
        }
    }
    // Without the commit the transaction's destructor would roll back and leave the tables empty.
    transaction.commit();
}

struct Fixture {
    Fixture(Program program, bool indexed)
        : program(program)
        , settings(home.path() + QStringLiteral("/settings.plist"))
    {
        const bool ng = program == Program::RUMlogNG;
        dbPath = home.path()
            + (ng ? QStringLiteral("/Applications/RUMlogNG.app/Contents/Resources/ClublogDXCC.db")
                  : QStringLiteral("/Applications/Radio/DXCC.rsd"));
        if (!ng)
            QDir().mkpath(home.path() + QStringLiteral("/Applications/Radio/RUMlog.app"));
        generate(program, dbPath, indexed);
        // The Logger is given the platform and not dbPath, so the database lies beneath a
        // temporary home and HOME must point there before a Logger is constructed.
        qputenv("HOME", home.path().toUtf8());
        settings.set(QStringLiteral("Logger"), ng ? QStringLiteral("RUMlogNG") : QStringLiteral("RUMlog"));
        settings.set(QStringLiteral("Log File"), QStringLiteral("/logs/qso.db"));
        platform.settings = &settings;
        platform.alerts = &alerts;
        platform.application = &application;

        // Both forms must give the same table, or the comparison means nothing.
        const qm::Logger logger(platform);
        // Two empty tables would also be equal, so the size is checked as well.
        if (logger.dxccList() != literal() || logger.dxccList().size() < kPrefixes) {
            std::fprintf(stderr, "the two loads differ\n");
            std::abort();
        }
    }
    // Opens the database by dbPath and so, unlike the Logger, is handed its place directly.
    qm::DxccTable literal() const
    {
        return program == Program::RUMlogNG ? qm::test::literalClublogDxccLoad(dbPath)
                                            : qm::test::literalRUMlogDxccLoad(dbPath);
    }
    Program program;
    // Must stay declared before settings, whose path is built from it. The directory is removed
    // with the fixture.
    QTemporaryDir home;
    qm::Settings settings;
    SilentAlerts alerts;
    StayingApplication application;
    // Holds pointers to settings, alerts and application of this same object, so a Fixture must
    // stay where it was made; fixture() keeps each one behind a unique_ptr.
    qm::Platform platform;
    QString dbPath;
};

Fixture& fixture(Program program, bool indexed)
{
    // Made on first use only: each one generates and checks a database.
    static std::map<std::pair<Program, bool>, std::unique_ptr<Fixture>> fixtures;
    // A key not seen before yields a null pointer, which marks the fixture as still to be made.
    std::unique_ptr<Fixture>& f = fixtures[{ program, indexed }];
    if (!f)
        f = std::make_unique<Fixture>(program, indexed);
    // HOME belongs to the whole process and the constructor sets it only once. After the unindexed
    // and then the indexed fixture are made, HOME names the second; going back to the first needs
    // it set again.
    qputenv("HOME", f->home.path().toUtf8());
    return *f;
}

void loader(benchmark::State& state, Program program)
{
    // Fetched before the timed loop, so generating and checking the database is not measured.
    Fixture& f = fixture(program, state.range(0) != 0);
    for (auto _ : state) {
        // Each iteration times a Logger's construction, the request for its table and its
        // destruction.
        const qm::Logger logger(f.platform);
        benchmark::DoNotOptimize(logger.dxccList().size());
    }
}

void literal(benchmark::State& state, Program program)
{
    Fixture& f = fixture(program, state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.literal().size());
}

void BM_RUMlogNGinit(benchmark::State& state)
{
    loader(state, Program::RUMlogNG);
}
void BM_RUMlogNGinit_PerRowQueries(benchmark::State& state)
{
    literal(state, Program::RUMlogNG);
}
void BM_RUMloginit(benchmark::State& state)
{
    loader(state, Program::RUMlog);
}
void BM_RUMloginit_PerRowQueries(benchmark::State& state)
{
    literal(state, Program::RUMlog);
}

// The argument arrives as state.range(0): 0 is the database without the index, 1 with it. A loader
// and its per-row counterpart share the same fixture, hence the same file.
BENCHMARK(BM_RUMlogNGinit)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RUMlogNGinit_PerRowQueries)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RUMloginit)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RUMloginit_PerRowQueries)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
