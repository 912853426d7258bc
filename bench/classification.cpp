// Classifying 1,000 installed applications (half of them games in the category database), as a
// registry reload does: from a cold start (empty classification cache: one database query and
// one cache entry per application, the index written once at the end as at resignation) and
// from a warm cache (a new process: no database query).
// Run: build/bench/bench_classification

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "apps/app_wrap_engine.h"
#include "data/cate_record_dao.h"
#include "data/data_valid_cache.h"
#include "support/sandbox_platform.h"

namespace {

constexpr int kApps = 1000;

std::string identifier(int i) { return "com.bench.app" + std::to_string(i); }

// Fills the database once: every even application is a game.
QXCateRecordDao& dao() {
  static QXCateRecordDao* instance = [] {
    static auto* sandbox = new qx::test::SandboxPlatform();
    (void)sandbox;
    auto& shared = QXCateRecordDao::sharedCateRecordDao();
    shared.db()->executeUpdate("BEGIN");
    for (int i = 0; i < kApps; i += 2) {
      shared.insertWithRecord(
          {identifier(i), std::to_string(i % 6 + 1), "Cat", std::to_string(5000 + i), i % 2});
    }
    shared.db()->executeUpdate("COMMIT");
    return &shared;
  }();
  return *instance;
}

void classifyAll(QXAppWrapEngine& engine) {
  for (int i = 0; i < kApps; ++i) engine.reloadAppCate(identifier(i));
}

void report(benchmark::State& state, std::uint64_t queriesBefore) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["db_queries_per_run"] =
      static_cast<double>(dao().db()->statementCount() - queriesBefore) / runs;
  state.counters["per_app"] =
      benchmark::Counter(kApps * runs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ClassifyCold(benchmark::State& state) {
  const auto before = dao().db()->statementCount();
  for (auto _ : state) {
    state.PauseTiming();
    QXDataValidCache("AppsInfo").deleteUserCache();
    auto engine = QXAppWrapEngine::create();
    state.ResumeTiming();
    classifyAll(*engine);
    QXDataValidCache::flushAll();  // the cache's index written, as at resignation
  }
  report(state, before);
}

void BM_ClassifyWarm(benchmark::State& state) {
  classifyAll(*QXAppWrapEngine::create());  // fills the cache
  QXDataValidCache::flushAll();
  const auto before = dao().db()->statementCount();
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = QXAppWrapEngine::create();  // a new process: empty maps, the cache on disk
    state.ResumeTiming();
    classifyAll(*engine);
  }
  report(state, before);
}

BENCHMARK(BM_ClassifyCold)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyWarm)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
