#pragma once
// The catalogue's packages as files under <data>/packages, generated on first use (or all at once
// with prepareAll) and regenerated when their wanted size changes. Thread-safe: one lock
// serialises generation, another guards the size table, so answers that name sizes never wait
// for a package being generated.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "base/status.h"
#include "catalogue.h"
#include "ipa_writer.h"

namespace qx::portal {

class PackageStore {
 public:
  PackageStore(const Catalogue& catalogue, std::filesystem::path dir);

  // "<Name>-<version>.ipa", the last path component of the package URL.
  static std::string fileName(const Game& game, const GameVersion& version);
  IpaContents contents(const Game& game, const GameVersion& version) const;
  std::uint64_t size(const Game& game, const GameVersion& version) const;
  // Every version of the bundle is generated with this size from now on; 0 restores the
  // catalogue's sizes.
  void setSize(const std::string& bundleId, std::uint64_t bytes);

  // The package file, generated first when missing or of another size.
  Result<std::filesystem::path> ensure(const Game& game, const GameVersion& version);
  Result<std::filesystem::path> ensureFile(const std::string& fileName);
  Status prepareAll();

 private:
  const Catalogue& catalogue_;
  std::filesystem::path dir_;
  std::mutex generateMutex_;
  mutable std::mutex sizesMutex_;
  std::map<std::string, std::uint64_t> sizeOverrides_;  // guarded by sizesMutex_
};

}  // namespace qx::portal
