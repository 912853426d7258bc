#pragma once
// Generates application packages (".ipa" zip archives) for the portal's catalogue and for tests
// that need good or deliberately broken packages:
//   Payload/<appName>.app/Info.plist      (XML or binary property list)
//   Payload/<appName>.app/<executable>    (a small script)
//   Payload/<appName>.app/Icon.png, Icon@2x.png
//   Payload/<appName>.app/assets.dat      (incompressible padding, stored, when a size is asked)
//   iTunesArtwork                          (optional)
// The same contents always gives a byte-identical archive.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "base/value.h"
#include "plist_text.h"

namespace qx::portal {

struct IpaContents {
  std::string bundleId;                 // CFBundleIdentifier
  std::string shortVersion;             // CFBundleShortVersionString
  std::string bundleVersion;            // CFBundleVersion
  std::string displayName;              // CFBundleDisplayName
  std::string appName;                  // the directory Payload/<appName>.app and CFBundleName
  std::string executable;               // CFBundleExecutable; appName when empty
  std::vector<std::string> urlSchemes;  // CFBundleURLTypes; none when empty
  bool withArtwork = false;
  PlistFormat plistFormat = PlistFormat::Xml;
  // Exact size of the archive in bytes, reached with the padding entry; 0 means no padding.
  // A size below that of the unpadded archive gives the unpadded archive.
  std::uint64_t size = 0;
  // Entries replacing or adding Info.plist keys; a null value removes the key.
  Map infoOverrides;
  bool withInfoPlist = true;  // false leaves Info.plist out (a broken package)
  std::vector<std::pair<std::string, std::string>> extraEntries;  // archive path, contents
};

// The Info.plist dictionary the contents produces (overrides applied).
Map infoDictionary(const IpaContents& contents);

// Writes the archive to a temporary file beside `path` and renames it over `path`.
Status writeIpa(const std::filesystem::path& path, const IpaContents& contents);

}  // namespace qx::portal
