// One ALL.TXT change event on a 200 MB file: read from the end as far as the scans need, side by side
// with reading and cutting the whole file. The file is made once, in a temporary folder of its own.

#include "wsjtx/AllTxtReader.h"
#include "wsjtx/BackwardLineReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 kFileSize = 200LL * 1024 * 1024;

// Decode periods of 30 lines, a line naming the dial frequency every hour, as WSJT-X writes them.
QString makeAllTxt(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("ALL.TXT"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray block;
    qint64 written = 0;
    for (int minute = 0; written < kFileSize; ++minute) {
        const int hhmm = (minute / 60 % 24) * 100 + minute % 60;
        if (minute % 60 == 0)
            block += QByteArray("2015-Jan-01 ") + QByteArray::number(hhmm / 100).rightJustified(2, '0') + ":00  "
                + (minute % 120 == 0 ? "14.076" : "7.076") + " MHz  JT65\n";
        const QByteArray time = QByteArray::number(hhmm).rightJustified(4, '0');
        for (int i = 0; i < 30; ++i) {
            block += time + "  " + QByteArray::number(-(i % 25)) + "  0.2 " + QByteArray::number(300 + i * 60)
                + (i % 2 ? " @ " : " # ") + (i % 3 ? "CQ K" : "K1ABC W") + QByteArray::number(i) + "XYZ FN"
                + QByteArray::number(10 + i % 80) + "\n";
        }
        if (block.size() > (1 << 20)) {
            written += file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return path;
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
};

Fixture& fixture()
{
    static const std::unique_ptr<Fixture> made = [] {
        auto f = std::make_unique<Fixture>();
        f->path = makeAllTxt(f->dir);
        return f;
    }();
    return *made;
}

void ChangeEventFromTheEnd(benchmark::State& state)
{
    const QString& path = fixture().path;
    for (auto _ : state) {
        const qm::AllTxtReader::Result result = qm::AllTxtReader::read(path);
        if (!result.period || result.period->records.isEmpty()) {
            state.SkipWithError("no records");
            break;
        }
        benchmark::DoNotOptimize(result.period->records.size());
    }
}

void ChangeEventWholeFile(benchmark::State& state)
{
    const QString& path = fixture().path;
    for (auto _ : state) {
        QString error;
        const std::optional<QString> text = qm::BackwardLineReader::readWhole(path, &error);
        if (!text) {
            state.SkipWithError("read failed");
            break;
        }
        const qm::AllTxtPeriod period = qm::AllTxtReader::scanText(*text);
        if (period.records.isEmpty()) {
            state.SkipWithError("no records");
            break;
        }
        benchmark::DoNotOptimize(period.records.size());
    }
}

} // namespace

BENCHMARK(ChangeEventFromTheEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChangeEventWholeFile)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
