/*
 * Shared fixture code that runs the kestrix binary on a temporary home against the embedded
 * portal. Every run is given the same home and portal flags and a network environment, either
 * waited to completion or spawned as a live child. It also derives where a game's package and
 * partial file lie under the home, and reads the portal's inbox and package files. It can slow the
 * portal's transfers and poll another process's download progress.
 */
#include "kestrix_home.h"

#include <chrono>

#include "core/atomic_file.h"

namespace qx::test {

// The flags go in front of the command's own arguments. `moveHome` changes what `home()` returns,
// so later calls use the new home.
std::vector<std::string> KestrixHome::arguments(std::vector<std::string> args) const {
  args.insert(args.begin(), {"--home", home().string(), "--portal", portal_.baseUrl()});
  return args;
}

// Also a dropped connection fails at once: the tests follow one attempt at a time (retries have
// tests of their own).
KestrixHome::Env KestrixHome::withNetwork(Env env) {
  // `std::map::emplace` does not replace a key that is already present, so a caller's own value
  // for either variable wins.
  env.emplace("KESTRIX_NETWORK", "wifi");
  env.emplace("KESTRIX_HTTP_LIMITS", "connection-retries=0");
  return env;
}

ProcessResult KestrixHome::kestrix(std::vector<std::string> args, Env env) {
  return runProcess(KESTRIX_CLI_PATH, arguments(std::move(args)), withNetwork(std::move(env)));
}

std::unique_ptr<ChildProcess> KestrixHome::spawn(std::vector<std::string> args, Env env) {
  return std::make_unique<ChildProcess>(KESTRIX_CLI_PATH, arguments(std::move(args)),
                                        withNetwork(std::move(env)));
}

// For kTurboDrift this gives
// `home/Documents/download/com.kestrix.games.turbodrift_1.7/TurboDrift-1.7.ipa`.
std::filesystem::path KestrixHome::packageFile(const CatalogueGame& game) const {
  return home() / "Documents/download" / game.gameID() / game.fileName;
}

std::filesystem::path KestrixHome::partialFile(const CatalogueGame& game) const {
  // The download in progress sits next to the finished name, with `.tmp` appended.
  return packageFile(game).string() + ".tmp";
}

std::string KestrixHome::portalBytes(const CatalogueGame& game) {
  // If the portal's package cannot be read, "?" is returned in its place.
  return readFile(*portal_->packageFile(game.bundle)).value_or("?");
}

size_t KestrixHome::transfers(const CatalogueGame& game) {
  auto url = *portal_->packageUrl(game.bundle);
  return portal_->inbox().count(url.substr(portal_.baseUrl().size()));
}

void KestrixHome::slowPackages(std::initializer_list<CatalogueGame> games, std::uint64_t size,
                               std::uint64_t bytesPerSecond) {
  // The size is set per game, but the throttle is one portal-wide switch.
  for (const auto& game : games) portal_->setPackageSize(game.bundle, size);
  portal_->switches().setThrottle(bytesPerSecond);
}

void KestrixHome::waitForPartial(const CatalogueGame& game, std::uintmax_t bytes) {
  auto size = [&] {
    std::error_code ec;
    auto found = std::filesystem::file_size(partialFile(game), ec);
    // Before the partial file exists, `file_size` sets `ec` and the size counts as 0.
    return ec ? 0 : found;
  };
  // Polls for at most 30 seconds. The assertion afterwards turns a timeout into a failure that
  // names the file.
  pollOtherProcess([&] { return size() >= bytes; }, std::chrono::seconds(30));
  ASSERT_GE(size(), bytes) << "no progress on " << partialFile(game);
}

bool KestrixHome::isInstalled(const CatalogueGame& game) {
  auto apps = kestrix({"apps"});
  // The trailing tab keeps one bundle from matching as the prefix of a longer one.
  return apps.out.find(std::string(game.bundle) + "\t") != std::string::npos;
}

}  // namespace qx::test
