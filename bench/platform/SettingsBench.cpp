// Settings are read at the moment of use on every decode; reading must stay cheap beside parsing.
#include "platform/Settings.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

BENCHMARK_MAIN();
