// Money formatting is on every painted tile and receipt row; this keeps it cheap.
#include "core/format.h"

#include <benchmark/benchmark.h>

static void BM_FormatMoney(benchmark::State& state)
{
    double v = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavrin::formatMoney(v));
        v += 1.25;
    }
}
BENCHMARK(BM_FormatMoney);

BENCHMARK_MAIN();
