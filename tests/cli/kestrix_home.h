#pragma once
// A temporary home and the embedded portal on loopback, with the built kestrix run against them
// as real processes: to its end, or started and waited for later.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/portal_fixture.h"
#include "support/temp_dir.h"

namespace qx::test {

// A game of the sample catalogue: its portal id, bundle and version, and its package's file name.
struct CatalogueGame {
  const char* portalId;
  const char* bundle;
  const char* version;
  const char* fileName;
  std::string gameID() const { return std::string(bundle) + "_" + version; }
};

inline constexpr CatalogueGame kTurboDrift{"1013", "com.kestrix.games.turbodrift", "1.7",
                                           "TurboDrift-1.7.ipa"};
inline constexpr CatalogueGame kIronSquad{"1005", "com.kestrix.games.ironsquad", "1.5",
                                          "IronSquad-1.5.ipa"};

class KestrixHome : public ::testing::Test {
 protected:
  using Env = std::map<std::string, std::string>;

  ProcessResult kestrix(std::vector<std::string> args, Env env = {});
  std::unique_ptr<ChildProcess> spawn(std::vector<std::string> args, Env env = {});

  std::filesystem::path home() const { return home_; }
  // Later commands run on another home (with its own device).
  void moveHome(const std::string& name) { home_ = dir_ / name; }
  std::filesystem::path packageFile(const CatalogueGame& game) const;
  std::filesystem::path partialFile(const CatalogueGame& game) const;
  std::string portalBytes(const CatalogueGame& game);
  // Package requests the portal has answered for the game.
  size_t transfers(const CatalogueGame& game);
  // Serves the games' packages at `size` bytes, throttled to `bytesPerSecond` per transfer.
  void slowPackages(std::initializer_list<CatalogueGame> games, std::uint64_t size,
                    std::uint64_t bytesPerSecond);
  // Returns once the game's partial file holds `bytes` (another process's progress, with no
  // event to wait on: polled, with a bound).
  void waitForPartial(const CatalogueGame& game, std::uintmax_t bytes);
  bool isInstalled(const CatalogueGame& game);

  TempDir dir_;
  PortalFixture portal_;

 private:
  std::filesystem::path home_ = dir_ / "home";
  std::vector<std::string> arguments(std::vector<std::string> args) const;
  static Env withNetwork(Env env);
};

}  // namespace qx::test
