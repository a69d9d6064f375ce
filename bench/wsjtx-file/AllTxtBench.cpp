// One ALL.TXT change event on 200 MB files, side by side with reading and cutting the whole file:
//  - the old form with a line naming the dial frequency every hour;
//  - the old form whose only "MHz" line is at the very start (the band scan must go back 200 MB);
//  - the 2.x form (a time stamp, the dial frequency and Rx/Tx on every line, no "MHz" lines).
// Each file is made once, in a temporary folder of its own, when a benchmark first needs it. Between two
// events a decode line is appended, as WSJT-X does.
//  ChangeEvent: the events of one watch, after its first (the reader remembers what that found out);
//  FirstEvent:  the first event of a watch (after a start or a restart), a new reader each time;
//  WholeFile:   reading the whole file as text, cutting it into lines and scanning those.
// "peak_MiB" is the growth of the resident set over the benchmark's events (the kernel's high-water mark
// is reset before them).

#include "wsjtx/AllTxtReader.h"
#include "wsjtx/BackwardLineReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>

namespace {

constexpr qint64 kFileSize = 200LL * 1024 * 1024;

enum class Form { OldHourly, OldMhzAtStart, New };

// Appends lines from 'line(minute)' until the file holds kFileSize bytes.
bool writeLines(QFile& file, const std::function<QByteArray(int)>& minuteOfLines)
{
    QByteArray block;
    qint64 written = 0;
    for (int minute = 0; written < kFileSize; ++minute) {
        block += minuteOfLines(minute);
        if (block.size() > (1 << 20)) {
            written += file.write(block);
            block.clear();
        }
    }
    return file.write(block) >= 0;
}

QByteArray hhmm(int minute)
{
    return QByteArray::number((minute / 60 % 24) * 100 + minute % 60).rightJustified(4, '0');
}

// Decode periods of 30 lines, as WSJT-X 1.x writes them.
QByteArray oldFormMinute(int minute, bool hourlyMhz)
{
    QByteArray block;
    if (hourlyMhz && minute % 60 == 0)
        block += QByteArray("2015-Jan-01 ") + hhmm(minute).left(2) + ":00  " + (minute % 120 == 0 ? "14.076" : "7.076")
            + " MHz  JT65\n";
    const QByteArray time = hhmm(minute);
    for (int i = 0; i < 30; ++i) {
        block += time + "  " + QByteArray::number(-(i % 25)) + "  0.2 " + QByteArray::number(300 + i * 60)
            + (i % 2 ? " @ " : " # ") + (i % 3 ? "CQ K" : "K1ABC W") + QByteArray::number(i) + "XYZ FN"
            + QByteArray::number(10 + i % 80) + "\n";
    }
    return block;
}

// Four FT8 periods a minute of 20 lines each, one transmission of the operator's every other period.
QByteArray newFormMinute(int minute)
{
    QByteArray block;
    const QByteArray day = "2612" + QByteArray::number(10 + minute / 1440 % 18) + "_";
    for (int quarter = 0; quarter < 4; ++quarter) {
        const QByteArray stamp = day + hhmm(minute) + QByteArray::number(quarter * 15).rightJustified(2, '0');
        for (int i = 0; i < 20; ++i) {
            block += stamp + "     7.074 Rx FT8    " + QByteArray::number(-(i % 25)).rightJustified(3, ' ') + "  0.1 "
                + QByteArray::number(300 + i * 60).rightJustified(4, ' ') + (i % 3 ? " CQ K" : " K1ABC W")
                + QByteArray::number(i) + "XYZ FN" + QByteArray::number(10 + i % 80) + "\n";
        }
        if (quarter % 2)
            block += stamp + "     7.074 Tx FT8      0  0.0 1500 K1ABC W9XYZ EN52\n";
    }
    return block;
}

// A CQ of a decode period of its own: every appended line starts a new period.
QByteArray nextLine(Form form)
{
    static int minute = 0;
    ++minute;
    return form == Form::New ? "261231_" + hhmm(minute) + "45     7.074 Rx FT8    -10  0.1 1500 CQ K9ZZZ EN50\n"
                             : hhmm(minute) + " -10 0.2 1500 # CQ K9ZZZ EN50\n";
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
};

const QString& fixturePath(Form form)
{
    static std::map<Form, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture>& fixture = made[form];
    if (!fixture) {
        fixture = std::make_unique<Fixture>();
        fixture->path = fixture->dir.filePath(QStringLiteral("ALL.TXT"));
        QFile file(fixture->path);
        if (file.open(QIODevice::WriteOnly)) {
            if (form == Form::OldMhzAtStart)
                file.write("2015-Jan-01 00:00  14.076 MHz  JT65\n");
            writeLines(file, [form](int minute) {
                return form == Form::New ? newFormMinute(minute) : oldFormMinute(minute, form == Form::OldHourly);
            });
        }
    }
    return fixture->path;
}

void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}

// A field of /proc/self/status in KiB.
double statusKib(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// Resets the resident set's high-water mark to its current size; answers that size.
double resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusKib("VmRSS");
}

void reportPeak(benchmark::State& state, double baseKib)
{
    state.counters["peak_MiB"] = (statusKib("VmHWM") - baseKib) / 1024.0;
}

// One change event after each appended line. 'fresh': by a new reader each time.
void events(benchmark::State& state, Form form, bool fresh)
{
    const QString& path = fixturePath(form);
    auto watch = std::make_unique<qm::AllTxtReader>(path);
    if (!fresh)
        watch->read();
    const double base = resetPeak();
    for (auto _ : state) {
        state.PauseTiming();
        append(path, nextLine(form));
        if (fresh)
            watch = std::make_unique<qm::AllTxtReader>(path);
        state.ResumeTiming();
        const qm::AllTxtReader::Result result = watch->read();
        if (!result.period || result.period->records.isEmpty()) {
            state.SkipWithError("no records");
            break;
        }
        benchmark::DoNotOptimize(result.period->records.size());
    }
    reportPeak(state, base);
}

void ChangeEvent(benchmark::State& state, Form form)
{
    events(state, form, false);
}

void FirstEvent(benchmark::State& state, Form form)
{
    events(state, form, true);
}

void WholeFile(benchmark::State& state, Form form)
{
    const QString& path = fixturePath(form);
    const double base = resetPeak();
    for (auto _ : state) {
        QString error;
        const std::optional<QString> text = qm::BackwardLineReader::readWhole(path, &error);
        if (!text) {
            state.SkipWithError("read failed");
            break;
        }
        const qm::AllTxtPeriod period = qm::AllTxtReader::scanText(*text);
        benchmark::DoNotOptimize(period.records.size());
    }
    reportPeak(state, base);
}

} // namespace

BENCHMARK_CAPTURE(ChangeEvent, OldHourly, Form::OldHourly)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeFile, OldHourly, Form::OldHourly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ChangeEvent, OldMhzAtStart, Form::OldMhzAtStart)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstEvent, OldMhzAtStart, Form::OldMhzAtStart)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeFile, OldMhzAtStart, Form::OldMhzAtStart)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ChangeEvent, New, Form::New)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeFile, New, Form::New)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
