// First-call status of a record holding all seven attributes, on generated RUMlog, Aether and MacLoggerDX
// logs of 100,000 and 200,000 QSOs: the variants as built beside the literal query form (data modes
// spliced into 56 separate count statements; seven per-attribute queries for MacLoggerDX). Two records:
// a station worked before, whose questions are all answered early in the log, and a new station (call
// and grid in no QSO), whose answer needs every row of the log.
//
// KeepingUp: new stations calling CQ at 30 a second for 20 s on a 200,000-QSO log, each asked twice as the
// program asks (the first status on the pool of status queries, the second, with the call book's data, on
// the pool of network look-ups), and how far behind the colours are: from the CQ's arrival to its first
// and to its second status.

#include "FixtureDb.h"
#include "LiteralReference.h"

#include "logstatus/AetherStatusQuery.h"
#include "logstatus/MLDXStatusQuery.h"
#include "logstatus/RUMlogStatusQuery.h"
#include "logstatus/StatusAnswer.h"
#include "platform/Dispatch.h"
#include "platform/Settings.h"
#include "base/RegisteredDefaults.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace qm;

namespace {

const QVariantMap workedRecord { { "DXCC", 291 }, { "Call", "K1ABC" }, { "CQ", "5" }, { "ITU", "8" }, { "State", "MA" },
    { "IOTA", "NA-046" }, { "Grid", "FN42" }, { "Band", "20M" }, { "Mode", "JT65" } };
// The generator writes no call with "/" and no locator with two digits after "JJ".
const QVariantMap newRecord { { "DXCC", 291 }, { "Call", "K1NEW/P" }, { "CQ", "5" }, { "ITU", "8" }, { "State", "MA" },
    { "IOTA", "NA-046" }, { "Grid", "JJ00" }, { "Band", "20M" }, { "Mode", "JT65" } };

const QVariantMap& record(const benchmark::State& state)
{
    return state.range(1) ? newRecord : workedRecord;
}

struct Qso {
    int dxcc;
    std::string call, cq, itu, state, iota, grid, band, mode;
};

class QsoGenerator {
public:
    Qso next()
    {
        Qso q;
        // About one QSO in 500 is with the record's station; its entity, zones and state are common.
        if (below(500) == 0) {
            q = { 291, "K1ABC", "5", "8", "MA", "NA-046", "FN42" + letters(2), band(), mode() };
            return q;
        }
        q.dxcc = below(340) + 1;
        q.call = letters(1 + below(2)) + std::to_string(below(10)) + letters(1 + below(3));
        q.cq = std::to_string(1 + below(40));
        q.itu = std::to_string(1 + below(90));
        q.state = below(4) ? std::string() : letters(2);
        q.iota = below(10) ? std::string() : "EU-" + std::to_string(100 + below(900));
        q.grid = letters(2) + std::to_string(below(100)) + (below(2) ? letters(2) : std::string());
        q.band = band();
        q.mode = mode();
        return q;
    }
    std::string qsl() { return pick({ "R", "X", "G", "N", "", "Y" }); }
    std::string method() { return pick({ "Direct", "Bureau", "LoTW", "eQSL.cc" }); }
    std::string received()
    {
        return pick({ "", "", "LOTW:2021-03-04", "EQSL.CC", "B", "N", "LOTW, EQSL.CC", "Y", "eqsl.cc 2020" });
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

private:
    std::string pick(std::initializer_list<const char*> v) { return *(v.begin() + below(int(v.size()))); }
    std::string band() { return pick({ "160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m" }); }
    std::string mode() { return pick({ "FT8", "FT8", "FT8", "SSB", "CW", "JT65", "JT9", "RTTY" }); }
    std::string letters(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += char('A' + below(26));
        return s;
    }
    std::mt19937 m_rng { 4711 };
};

// The QSO's entity, call, zones, state, IOTA, grid, band and mode, as the first nine parameters.
void bindQso(SQLite::Statement& insert, const Qso& q)
{
    insert.bind(1, q.dxcc);
    insert.bind(2, q.call);
    insert.bind(3, q.cq);
    insert.bind(4, q.itu);
    insert.bind(5, q.state);
    insert.bind(6, q.iota);
    insert.bind(7, q.grid);
    insert.bind(8, q.band);
    insert.bind(9, q.mode);
}

// A new log at 'path' with one table of 'count' QSOs, each bound by bindQso and then by 'more'.
template <typename More>
void fillLog(
    const QString& path, const std::string& schema, const char* insertSql, int count, QsoGenerator& gen, More more)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(schema);
    SQLite::Transaction t(db);
    SQLite::Statement insert(db, insertSql);
    for (int i = 0; i < count; ++i) {
        bindQso(insert, gen.next());
        more(insert);
        insert.exec();
        insert.reset();
    }
    t.commit();
}

struct Logs {
    QTemporaryDir dir;
    QString rumlog, aether, mldx;
    Settings settings { dir.path() + "/settings.plist" };

    explicit Logs(int qsoCount)
        : rumlog(dir.path() + "/rumlog.sqlite")
        , aether(dir.path() + "/aether.storedata")
        , mldx(dir.path() + "/MLDX_Log.sqlite")
    {
        settings.registerDefaults(registeredDefaults());
        QsoGenerator gen;
        fillLog(rumlog, test::rumlogSchema,
            "INSERT INTO logbook (dxccadif, callsign, cq, itu, state, iota, locator, band, mode, qsl, eqsl, lotwqsl) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
            qsoCount, gen, [&](SQLite::Statement& insert) {
                insert.bind(10, gen.qsl());
                insert.bind(11, gen.qsl());
                insert.bind(12, gen.qsl());
            });
        {
            SQLite::Database db(aether.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec(test::aetherSchema);
            SQLite::Transaction t(db);
            SQLite::Statement entry(db,
                "INSERT INTO ZCALLBOOKENTRY (Z_PK, ZDXCC, ZCQZONE, ZITUZONE, ZSTATE, ZISLAND, "
                "ZGRIDSQUARE) VALUES (?,?,?,?,?,?,?)");
            SQLite::Statement qso(
                db, "INSERT INTO ZQSO (Z_PK, ZCALLBOOKINFO, ZCALLSIGN, ZBAND, ZMODE) VALUES (?,?,?,?,?)");
            SQLite::Statement qsl(db, "INSERT INTO ZQSLSTATUS (ZQSO, ZRECEIVED, ZQSLMETHOD) VALUES (?,?,?)");
            for (int i = 1; i <= qsoCount; ++i) {
                const Qso q = gen.next();
                entry.bind(1, i);
                entry.bind(2, q.dxcc);
                entry.bind(3, q.cq);
                entry.bind(4, q.itu);
                entry.bind(5, q.state);
                entry.bind(6, q.iota);
                entry.bind(7, q.grid);
                entry.exec();
                entry.reset();
                qso.bind(1, i);
                qso.bind(2, i);
                qso.bind(3, q.call);
                qso.bind(4, q.band);
                qso.bind(5, q.mode);
                qso.exec();
                qso.reset();
                for (int n = gen.below(3); n > 0; --n) {
                    qsl.bind(1, i);
                    qsl.bind(2, gen.below(2));
                    qsl.bind(3, gen.method());
                    qsl.exec();
                    qsl.reset();
                }
            }
            t.commit();
        }
        fillLog(mldx, std::string("CREATE TABLE qso_table_v3 ") + test::mldxColumns,
            "INSERT INTO qso_table_v3 (dxcc_id, call, cq_zone, itu, state, iota, grid, band_tx, mode, qsl_received) "
            "VALUES (?,?,?,?,?,?,?,?,?,?)",
            qsoCount, gen, [&](SQLite::Statement& insert) { insert.bind(10, gen.received()); });
    }
};

// Made on first use only: each size is generated once.
Logs& logs(const benchmark::State& state)
{
    static std::map<int, std::unique_ptr<Logs>> made;
    std::unique_ptr<Logs>& l = made[int(state.range(0))];
    if (!l)
        l = std::make_unique<Logs>(int(state.range(0)));
    return *l;
}

// The two forms must give the same answer, or the comparison means nothing.
void checkSame(const char* what, const StatusAnswer& answer, const QVariantMap& literal, benchmark::State& state)
{
    if (answer.keys() != literal || literal.size() < 30)
        state.SkipWithError((std::string(what) + ": answer differs from the literal form").c_str());
}

void RUMlog(benchmark::State& state)
{
    Logs& l = logs(state);
    checkSame("RUMlog", RUMlogStatusQuery(l.rumlog, l.settings).answer(record(state)),
        test::literalRUMlogStatus(l.rumlog, l.settings, record(state)), state);
    for (auto _ : state)
        benchmark::DoNotOptimize(RUMlogStatusQuery(l.rumlog, l.settings).answer(record(state)));
}

void RUMlogLiteral(benchmark::State& state)
{
    Logs& l = logs(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(test::literalRUMlogStatus(l.rumlog, l.settings, record(state)));
}

void Aether(benchmark::State& state)
{
    Logs& l = logs(state);
    checkSame("Aether", AetherStatusQuery(l.aether, l.settings).answer(record(state)),
        test::literalAetherStatus(l.aether, l.settings, record(state)), state);
    for (auto _ : state)
        benchmark::DoNotOptimize(AetherStatusQuery(l.aether, l.settings).answer(record(state)));
}

void AetherLiteral(benchmark::State& state)
{
    Logs& l = logs(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(test::literalAetherStatus(l.aether, l.settings, record(state)));
}

void MacLoggerDX(benchmark::State& state)
{
    Logs& l = logs(state);
    checkSame("MacLoggerDX", MLDXStatusQuery(l.mldx, l.settings).answer(record(state)),
        test::literalMLDXStatus(l.mldx, l.settings, record(state)), state);
    for (auto _ : state)
        benchmark::DoNotOptimize(MLDXStatusQuery(l.mldx, l.settings).answer(record(state)));
}

void MacLoggerDXLiteral(benchmark::State& state)
{
    Logs& l = logs(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(test::literalMLDXStatus(l.mldx, l.settings, record(state)));
}

// The status of one record by variant (0 RUMlog, 1 Aether, 2 MacLoggerDX).
bool askStatus(const Logs& l, int variant, const QVariantMap& r)
{
    switch (variant) {
    case 0:
        return RUMlogStatusQuery(l.rumlog, l.settings).answer(r).keys().has_value();
    case 1:
        return AetherStatusQuery(l.aether, l.settings).answer(r).keys().has_value();
    default:
        return MLDXStatusQuery(l.mldx, l.settings).answer(r).keys().has_value();
    }
}

void KeepingUp(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kPerSecond = 30;
    constexpr int kCqs = kPerSecond * 20;
    Logs& l = logs(state);
    const int variant = int(state.range(1));
    for (auto _ : state) {
        std::vector<double> first(kCqs), second(kCqs);
        std::atomic<int> done { 0 };
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kCqs; ++i) {
            const Clock::time_point due = start + std::chrono::microseconds(1000000 * i / kPerSecond);
            std::this_thread::sleep_until(due);
            QVariantMap r = newRecord;
            r.insert("Call", QStringLiteral("K%1NEW/P").arg(i));
            r.remove("State");
            r.remove("IOTA");
            Dispatch::global([&, r, due, i] {
                askStatus(l, variant, r);
                first[i] = std::chrono::duration<double>(Clock::now() - due).count();
                Dispatch::network([&, r, due, i]() mutable {
                    r.insert("State", "MA");
                    r.insert("IOTA", "NA-046");
                    askStatus(l, variant, r);
                    second[i] = std::chrono::duration<double>(Clock::now() - due).count();
                    ++done;
                });
            });
        }
        while (done < kCqs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::sort(first.begin(), first.end());
        std::sort(second.begin(), second.end());
        state.counters["first_median_s"] = first[kCqs / 2];
        state.counters["first_worst_s"] = first.back();
        state.counters["second_median_s"] = second[kCqs / 2];
        state.counters["second_worst_s"] = second.back();
    }
}

// QSOs in the log, and which record: 0 the station worked before, 1 the new station.
void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "qsos", "new" })->Unit(benchmark::kMillisecond);
    for (int qsos : { 100000, 200000 })
        for (int fresh : { 0, 1 })
            b->Args({ qsos, fresh });
}

} // namespace

BENCHMARK(RUMlog)->Apply(sizes);
BENCHMARK(RUMlogLiteral)->Apply(sizes);
BENCHMARK(Aether)->Apply(sizes);
BENCHMARK(AetherLiteral)->Apply(sizes);
BENCHMARK(MacLoggerDX)->Apply(sizes);
BENCHMARK(MacLoggerDXLiteral)->Apply(sizes);
BENCHMARK(KeepingUp)
    ->ArgNames({ "qsos", "variant" })
    ->Args({ 200000, 0 })
    ->Args({ 200000, 1 })
    ->Args({ 200000, 2 })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
