// Loading a Club-Log-sized ClublogDXCC.db through RUMlogNGinit() (join and ITU statements prepared once
// per load) beside the same load with every join and ITU query prepared anew.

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
#include <random>

namespace {

constexpr int kEntities = 400;
constexpr int kPrefixes = 30000;
constexpr int kCallsigns = 20000;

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

void generate(const QString& path, bool indexed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE dxcc (prefix TEXT, name TEXT, cqz INTEGER, adif INTEGER, deleted INTEGER);"
            "CREATE TABLE prefixes (prefix TEXT, adif INTEGER, start TEXT, end TEXT);"
            "CREATE TABLE callsigns (callsign TEXT, adif INTEGER, start TEXT, end TEXT);"
            "CREATE TABLE itu (itu INTEGER, adif INTEGER);");
    // Whether the entity number is indexed is the data file's business; both layouts are measured.
    if (indexed)
        db.exec("CREATE INDEX dxcc_adif ON dxcc (adif); CREATE INDEX itu_adif ON itu (adif);");
    SQLite::Transaction transaction(db);
    std::mt19937 gen(42);
    SQLite::Statement entity(db, "INSERT INTO dxcc VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement itu(db, "INSERT INTO itu VALUES (?, ?)");
    for (int adif = 1; adif <= kEntities; ++adif) {
        entity.bind(1, numbered("E", adif));
        entity.bind(2, numbered("ENTITY NUMBER ", adif));
        entity.bind(3, int(gen() % 40 + 1));
        entity.bind(4, adif);
        entity.bind(5, adif % 25 == 0 ? 1 : 0);
        entity.exec();
        entity.reset();
        for (int n = 0; n < 1 + adif % 2; ++n) {
            itu.bind(1, int(gen() % 90 + 1));
            itu.bind(2, adif);
            itu.exec();
            itu.reset();
        }
    }
    const auto insertWindowed = [&](const char* sql, const char* stem, int count) {
        SQLite::Statement insert(db, sql);
        for (int i = 0; i < count; ++i) {
            insert.bind(1, numbered(stem, i));
            insert.bind(2, int(gen() % kEntities + 1));
            insert.bind(3, "1990-01-01 00:00:00");
            insert.bind(4, i % 10 == 0 ? "2001-01-01 00:00:00" : "2999-12-31 23:59:59");
            insert.exec();
            insert.reset();
        }
    };
    insertWindowed("INSERT INTO prefixes VALUES (?, ?, ?, ?)", "P", kPrefixes);
    insertWindowed("INSERT INTO callsigns VALUES (?, ?, ?, ?)", "C", kCallsigns);
    transaction.commit();
}

std::optional<QVariantMap> entry(SQLite::Statement& row, bool exact)
{
    if (!row.getColumn("name").isText() || !row.getColumn("cqz").isInteger() || !row.getColumn("adif").isInteger())
        return std::nullopt;
    return QVariantMap { { QStringLiteral("Entity"), QString::fromStdString(row.getColumn("name").getString()) },
        { QStringLiteral("DXCC"), qlonglong(row.getColumn("adif").getInt64()) },
        { QStringLiteral("CQ"), QString::number(row.getColumn("cqz").getInt64()) },
        { QStringLiteral("ExactCallsign"), exact } };
}

// The load as written first: every join and every ITU query is prepared and run anew.
// With 'oneTransaction' the queries share one read transaction, as the loader's do, so that the
// statement reuse is measured on its own.
qm::DxccTable loadPreparingEveryQuery(const QString& path, bool oneTransaction = false)
{
    qm::DxccTable table;
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    std::optional<SQLite::Transaction> snapshot;
    if (oneTransaction)
        snapshot.emplace(db);
    SQLite::Statement entities(db, "SELECT prefix, name, cqz, adif FROM dxcc where deleted != 1");
    while (entities.executeStep()) {
        if (auto e = entry(entities, false))
            table.insert(QString::fromStdString(entities.getColumn("prefix").getString()), *e);
    }
    const auto joinRows = [&](const char* sql, const char* keyColumn, bool exact) {
        SQLite::Statement rows(db, sql);
        while (rows.executeStep()) {
            const QString key = QString::fromStdString(rows.getColumn(keyColumn).getString());
            SQLite::Statement join(db, "SELECT prefix, name, cqz, adif FROM dxcc WHERE adif = ?");
            join.bind(1, static_cast<int64_t>(rows.getColumn("adif").getInt64()));
            while (join.executeStep()) {
                if (auto e = entry(join, exact))
                    table.insert(key, *e);
            }
        }
    };
    joinRows(
        "select prefix, adif from prefixes where start < datetime('now') and end > datetime('now')", "prefix", false);
    joinRows("select callsign, adif from callsigns where start < datetime('now') and end > datetime('now')", "callsign",
        true);
    for (QVariantMap& e : table) {
        SQLite::Statement itu(db, "SELECT itu from itu where adif = ?");
        itu.bind(1, static_cast<int64_t>(e.value(QStringLiteral("DXCC")).toLongLong()));
        while (itu.executeStep()) {
            if (itu.getColumn("itu").isInteger() && itu.getColumn("itu").getInt64() > 0)
                e.insert(QStringLiteral("ITU"), QString::number(itu.getColumn("itu").getInt64()));
        }
    }
    return table;
}

struct Fixture {
    explicit Fixture(bool indexed)
        : settings(home.path() + QStringLiteral("/settings.plist"))
    {
        dbPath = home.path() + QStringLiteral("/Applications/RUMlogNG.app/Contents/Resources/ClublogDXCC.db");
        generate(dbPath, indexed);
        qputenv("HOME", home.path().toUtf8());
        settings.set(QStringLiteral("Logger"), QStringLiteral("RUMlogNG"));
        settings.set(QStringLiteral("Log File"), QStringLiteral("/logs/rumlogng.db"));
        platform.settings = &settings;
        platform.alerts = &alerts;
        platform.application = &application;

        // Both forms must give the same table, or the comparison means nothing.
        const qm::Logger logger(platform);
        if (logger.dxccList() != loadPreparingEveryQuery(dbPath) || logger.dxccList().size() < kPrefixes) {
            std::fprintf(stderr, "the two loads differ\n");
            std::abort();
        }
    }
    QTemporaryDir home;
    qm::Settings settings;
    SilentAlerts alerts;
    StayingApplication application;
    qm::Platform platform;
    QString dbPath;
};

Fixture& fixture(bool indexed)
{
    static Fixture plain(false);
    static Fixture withIndex(true);
    Fixture& f = indexed ? withIndex : plain;
    qputenv("HOME", f.home.path().toUtf8());
    return f;
}

void BM_RUMlogNGinit_PreparedOnce(benchmark::State& state)
{
    Fixture& f = fixture(state.range(0) != 0);
    for (auto _ : state) {
        const qm::Logger logger(f.platform);
        benchmark::DoNotOptimize(logger.dxccList().size());
    }
}
BENCHMARK(BM_RUMlogNGinit_PreparedOnce)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RUMlogNGinit_PrepareEveryQuery(benchmark::State& state)
{
    Fixture& f = fixture(state.range(0) != 0);
    for (auto _ : state) {
        const qm::DxccTable table = loadPreparingEveryQuery(f.dbPath);
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(BM_RUMlogNGinit_PrepareEveryQuery)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PrepareEveryQueryInOneTransaction(benchmark::State& state)
{
    Fixture& f = fixture(state.range(0) != 0);
    for (auto _ : state) {
        const qm::DxccTable table = loadPreparingEveryQuery(f.dbPath, true);
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(BM_PrepareEveryQueryInOneTransaction)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
