#pragma once
// Unpacks an application package (.ipa) into a staging directory, refusing anything unsafe before
// a byte is written: entries that leave their directory, links and special files, absurd declared
// sizes, packages without exactly one Payload/<Name>.app/Info.plist.

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/status.h"
#include "base/value.h"

namespace qx::linux_host {

struct UnpackLimits {
  std::uint64_t maxUnpackedBytes = std::uint64_t{4} << 30;
  std::uint64_t maxEntries = 100000;
  std::uint64_t reservedBytes = std::uint64_t{64} << 20;  // free space left after unpacking
};

struct UnpackedPackage {
  std::string appName;      // "<Name>.app", unpacked at <into>/<Name>.app
  Map info;                 // its Info.plist
  bool hasArtwork = false;  // the root "iTunesArtwork", unpacked at <into>/iTunesArtwork
};

// `into` must be an empty directory. Every file and directory written is on disk when it returns.
// On failure the Status code is an InstallCode and `into` may hold a part (the caller discards it).
Result<UnpackedPackage> unpackIpa(const std::filesystem::path& package,
                                  const std::filesystem::path& into, const UnpackLimits& limits);

// A bundle identifier that can name a directory: letters, digits, '.', '-', '_', not starting
// with '.', at most 255 characters.
bool isValidBundleIdentifier(const std::string& identifier);

}  // namespace qx::linux_host
