// The validity cache at 1k, 5k and 10k entries: one setCache, one setCache with the index write
// that the group commit makes of it, one getCache, one sweep (half of the entries expired) and
// loading the index. A change only marks the index dirty; one write a second later takes all
// changes since, and costs a rewrite of the whole index.
// Run: build/bench/bench_validity_cache

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/stored_list.h"
#include "data/data_valid_cache.h"
#include "support/sandbox_platform.h"

namespace {

qx::test::SandboxPlatform& sandbox() {
  static auto* instance = new qx::test::SandboxPlatform();
  return *instance;
}

// Writes an index of `count` small entries straight to disk (filling it through setCache would
// rewrite the index once per entry); entries with an odd number expire in 60 seconds.
std::unique_ptr<QXDataValidCache> filledCache(int count) {
  sandbox();
  const double now = qx::platform().clock->wallSeconds();
  qx::Array items;
  items.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    items.emplace_back(qx::Map{{"key", "http://127.0.0.1/page?id=" + std::to_string(i)},
                               {"isFile", false},
                               {"expires", now + (i % 2 ? 60 : 86400)},
                               {"value", "{\"id\":" + std::to_string(i) + ",\"name\":\"game\"}"}});
  }
  QXDataValidCache probe;
  qx::writeStoredValue(probe.getCfgPath(), qx::Value(std::move(items)));
  return std::make_unique<QXDataValidCache>();
}

void BM_SetCache(benchmark::State& state) {
  auto cache = filledCache(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state)
    cache->setCache("http://127.0.0.1/new?n=" + std::to_string(i++ % 16), qx::Value("answer"), 600);
}

// A change and the write of the whole index that the group commit makes of it.
void BM_SetCacheAndWriteIndex(benchmark::State& state) {
  auto cache = filledCache(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    cache->setCache("http://127.0.0.1/new?n=" + std::to_string(i++ % 16), qx::Value("answer"), 600);
    cache->flush();
  }
}

void BM_GetCache(benchmark::State& state) {
  auto cache = filledCache(static_cast<int>(state.range(0)));
  const std::string key = "http://127.0.0.1/page?id=" + std::to_string(state.range(0) / 2);
  for (auto _ : state) benchmark::DoNotOptimize(cache->getCache(key));
}

void BM_Sweep(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = filledCache(static_cast<int>(state.range(0)));
    sandbox().clock().advance(120);
    state.ResumeTiming();
    cache->cleanOutTimeCache();
    state.PauseTiming();
    sandbox().clock().advance(-120);
    cache.reset();
    state.ResumeTiming();
  }
}

void BM_LoadIndex(benchmark::State& state) {
  filledCache(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(QXDataValidCache().hasCached("x"));
}

BENCHMARK(BM_SetCache)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetCacheAndWriteIndex)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetCache)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sweep)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadIndex)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
