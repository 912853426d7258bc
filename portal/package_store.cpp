/*
 * Turns the catalogue's game versions into package contents and keeps the generated files under
 * one directory. Sizes come from a per-bundle override table guarded by sizesMutex_, falling back
 * to the catalogue's version size; ensure computes the wanted contents first and only then takes
 * generateMutex_, reusing a file whose size already matches and regenerating it otherwise.
 * ensureFile resolves a file name to its game and version; prepareAll generates everything.
 */
#include "package_store.h"

#include <system_error>

namespace qx::portal {

PackageStore::PackageStore(const Catalogue& catalogue, std::filesystem::path dir)
    : catalogue_(catalogue), dir_(std::move(dir)) {}

std::string PackageStore::fileName(const Game& game, const GameVersion& version) {
  return game.name + "-" + version.version + ".ipa";
}

IpaContents PackageStore::contents(const Game& game, const GameVersion& version) const {
  IpaContents contents;
  contents.bundleId = game.bundleId;
  contents.shortVersion = version.version;
  contents.bundleVersion = version.build;
  contents.displayName = game.displayName;
  contents.appName = game.name;
  contents.urlSchemes = game.schemes;
  contents.withArtwork = game.artwork;
  contents.plistFormat = game.binaryPlist ? PlistFormat::Binary : PlistFormat::Xml;
  // The size may come from an override set with setSize rather than from the catalogue.
  contents.size = size(game, version);
  return contents;
}

std::uint64_t PackageStore::size(const Game& game, const GameVersion& version) const {
  std::lock_guard lock(sizesMutex_);
  // Overrides are keyed by bundle identifier only, so one override covers every version of that
  // bundle.
  auto it = sizeOverrides_.find(game.bundleId);
  return it != sizeOverrides_.end() ? it->second : version.size;
}

void PackageStore::setSize(const std::string& bundleId, std::uint64_t bytes) {
  std::lock_guard lock(sizesMutex_);
  if (bytes == 0) {
    sizeOverrides_.erase(bundleId);
  } else {
    sizeOverrides_[bundleId] = bytes;
  }
}

Result<std::filesystem::path> PackageStore::ensure(const Game& game, const GameVersion& version) {
  // The contents, and with them the sizes lock, are taken before the generation lock, so the two
  // locks are never held together.
  IpaContents wanted = contents(game, version);
  std::lock_guard lock(generateMutex_);
  auto path = dir_ / fileName(game, version);
  std::error_code ec;
  // Any filesystem error makes the test fail and leads to regeneration.
  if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) == wanted.size) {
    return path;
  }
  // An error here is not reported; writeIpa reports the failure when the file cannot be written.
  std::filesystem::create_directories(dir_, ec);
  if (auto s = writeIpa(path, wanted); !s) return s;
  return path;
}

// A linear search over every game and version; the first matching name wins, and none gives a 404
// status.
Result<std::filesystem::path> PackageStore::ensureFile(const std::string& name) {
  for (const auto& game : catalogue_.games()) {
    for (const auto& version : game.versions) {
      if (fileName(game, version) == name) return ensure(game, version);
    }
  }
  return Status::error("no package named " + name, 404);
}

// Stops at the first failure; packages generated before it stay on disk.
Status PackageStore::prepareAll() {
  for (const auto& game : catalogue_.games()) {
    for (const auto& version : game.versions) {
      if (auto p = ensure(game, version); !p) return p.status();
    }
  }
  return Status::ok();
}

}  // namespace qx::portal
