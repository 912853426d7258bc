// The installed-application registry: a full reload (browse, swap, one report per application)
// and the display records with their icon look-up, with 100, 250 and 500 installed applications.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "apps/app_browser_engine.h"
#include "support/ipa_builder.h"
#include "support/sandbox_platform.h"

namespace {

// Counts finished reloads and lets the benchmark wait for the next one.
class ReloadWatch final : public QXAppBrowserDelegate {
 public:
  // Runs when a reload finishes, from whichever thread the engine uses; the count changes under
  // the lock so a waiter cannot miss the notification.
  void finishRloadApps() override {
    std::lock_guard lock(mutex_);
    ++finished_;
    changed_.notify_all();
  }
  int finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
  }
  // Returns false if the count did not reach `count` within one minute, which reloadAndWait turns
  // into an abort.
  bool waitFor(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return finished_ >= count; });
  }

 private:
  // mutable so the const finished() can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int finished_ = 0;
};

struct World {
  qx::test::SandboxPlatform sandbox;
  std::shared_ptr<ReloadWatch> watch = std::make_shared<ReloadWatch>();
  int installed = 0;
  World() { QXAppBrowserEngine::appBrowserEngine().registerDelegate(watch); }
};

World& world() {
  // Never deleted, so the sandbox and the registered delegate stay alive for every benchmark until
  // the process ends.
  static World* w = new World();
  return *w;
}

// Installs applications until `count` of them (besides the client) are on the device.
void ensureInstalled(int count) {
  World& w = world();
  // installed only grows, so Arg(250) after Arg(100) installs 150 more, and a smaller count after
  // a larger one installs nothing.
  for (; w.installed < count; ++w.installed) {
    const std::string id = "com.example.app" + std::to_string(w.installed);
    // Every package is written to the same path, each one replacing the last after its install.
    const auto path = w.sandbox.root() / "package.ipa";
    // Any failed write or install aborts, since the figures would be for a wrong number of
    // applications.
    if (!qx::test::writeApp(path,
                            {.identifier = id, .schemes = {"app" + std::to_string(w.installed)}}) ||
        w.sandbox.device().install(path.string()) != 0)
      std::abort();
  }
}

void reloadAndWait() {
  World& w = world();
  // The target count is taken before the reload starts, so a finish that comes quickly is still
  // counted.
  const int next = w.watch->finished() + 1;
  QXAppBrowserEngine::appBrowserEngine().reloadAllAppsAsyn();
  if (!w.watch->waitFor(next)) std::abort();
}

void BM_RegistryReload(benchmark::State& state) {
  ensureInstalled(static_cast<int>(state.range(0)));
  for (auto _ : state) reloadAndWait();
  // Reports the registry's own count, which includes the client besides the installed
  // applications.
  state.counters["apps"] = static_cast<double>(QXAppBrowserEngine::appBrowserEngine().count());
}
BENCHMARK(BM_RegistryReload)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_AppRecordsWithIcons(benchmark::State& state) {
  ensureInstalled(static_cast<int>(state.range(0)));
  reloadAndWait();
  auto& registry = QXAppBrowserEngine::appBrowserEngine();
  // The identifiers are read once before timing, so each iteration measures only building a
  // record, with its icon, for every one of them.
  const auto identifiers = registry.getAllIdentifiers();
  for (auto _ : state)
    for (const std::string& id : identifiers)
      benchmark::DoNotOptimize(QXAppBrowserEngine::createAppRecordWithIdentifier(id));
  state.counters["apps"] = static_cast<double>(identifiers.size());
}
BENCHMARK(BM_AppRecordsWithIcons)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
