// The embedded portal: generating a package of 64 MiB, and serving one over loopback.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <filesystem>

#include "portal/ipa_writer.h"
#include "support/portal_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr std::uint64_t kSize = 64ULL << 20;

// Every iteration rewrites the same file, and the bytes processed are iterations times 64 MiB,
// which gives a write throughput.
void BM_GeneratePackage64MiB(benchmark::State& state) {
  qx::test::TempDir dir;
  qx::portal::IpaContents contents{.bundleId = "com.example.bench",
                                   .shortVersion = "1.0",
                                   .bundleVersion = "1",
                                   .displayName = "Bench",
                                   .appName = "Bench"};
  // The size is set apart from the initialiser list, which names only the descriptive fields.
  contents.size = kSize;
  for (auto _ : state) {
    if (!qx::portal::writeIpa(dir / "bench.ipa", contents))
      state.SkipWithError("cannot write the package");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_GeneratePackage64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ServePackage64MiB(benchmark::State& state) {
  qx::test::PortalFixture portal;
  const std::string bundle = "com.kestrix.games.castlerise";
  // The size is set and the package generated before the timed loop, so the loop measures serving
  // only.
  portal->setPackageSize(bundle, kSize);
  if (!portal->packageFile(bundle)) state.SkipWithError("cannot generate the package");
  // The request path is the package URL with the portal's base URL cut off its front.
  std::string path = portal->packageUrl(bundle)->substr(portal.baseUrl().size());
  httplib::Client client("127.0.0.1", portal->port());
  for (auto _ : state) {
    std::uint64_t received = 0;
    // The receiver only counts the chunks and returns true to keep reading; nothing is stored.
    auto res = client.Get(path, [&](const char*, size_t n) {
      received += n;
      return true;
    });
    // A failed request or a byte count other than 64 MiB marks the benchmark as failed.
    if (!res || received != kSize) state.SkipWithError("incomplete transfer");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ServePackage64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
