// Settings are read at the moment of use on every decode; reading must stay cheap beside parsing.
// A change reads the file before it writes it (to keep what other programs changed), and every property
// list is measured for depth before it is parsed: both stay small beside the write itself.
#include "platform/PropertyList.h"
#include "platform/Settings.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// About the size of an operator's settings file: the keys a running program has stored.
QVariantMap typicalSettings()
{
    QVariantMap values;
    for (const char* key : { "Call", "Grid", "Logger", "Log File", "WSJTX directory", "WSJTX address", "Call Book",
             "Listen Port", "Log level", "Font Size" })
        values.insert(QString::fromLatin1(key), QStringLiteral("some text of a setting"));
    for (int column = 0; column < 16; ++column)
        values.insert(QStringLiteral("Show column %1").arg(column), true);
    QVariantList layout;
    for (int column = 0; column < 16; ++column)
        layout.append(QVariantMap { { QStringLiteral("Identifier"), QStringLiteral("Column %1").arg(column) },
            { QStringLiteral("Width"), qlonglong(80) }, { QStringLiteral("Hidden"), false } });
    values.insert(QStringLiteral("NSTableView Columns CQ table"), layout);
    return values;
}

} // namespace

static void BM_SettingsReadBoolean(benchmark::State& state)
{
    QTemporaryDir dir;
    qm::Settings settings(dir.path() + QStringLiteral("/s.plist"));
    settings.set(QStringLiteral("Check LoTW"), true);
    const QString key = QStringLiteral("Check LoTW");
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.boolean(key));
}
BENCHMARK(BM_SettingsReadBoolean);

static void BM_SettingsChange(benchmark::State& state)
{
    QTemporaryDir dir;
    qm::Settings settings(dir.path() + QStringLiteral("/s.plist"));
    const QVariantMap values = typicalSettings();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        settings.set(it.key(), it.value());
    qlonglong size = 12;
    for (auto _ : state)
        settings.set(QStringLiteral("Font Size"), ++size);
}
BENCHMARK(BM_SettingsChange)->Unit(benchmark::kMicrosecond);

static void BM_PropertyListRead(benchmark::State& state, QByteArray (*write)(const QVariant&))
{
    const QByteArray bytes = write(typicalSettings());
    for (auto _ : state)
        benchmark::DoNotOptimize(qm::PropertyList::read(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK_CAPTURE(BM_PropertyListRead, Xml, qm::PropertyList::toXml)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PropertyListRead, Binary, qm::PropertyList::toBinary)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
