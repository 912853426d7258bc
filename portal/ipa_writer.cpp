/*
 * Builds an application package as a zip archive: writeIpa writes into "<path>.part" through
 * writeSized, which may run writeOnce up to three times, and then renames the result over the
 * target. Each pass adds the same entries in the same order (Info.plist, a script executable, two
 * icons, optional artwork, extra entries) and, when a size is asked, a stored assets.dat whose
 * length is tuned from the previous pass's measured file size. The padding bytes come from a
 * PadStream seeded by a hash of the bundle identifier and version, so equal contents give equal
 * bytes.
 */
#include "ipa_writer.h"

#include <system_error>

#include "pad_stream.h"
#include "png_image.h"
#include "stable_hash.h"
#include "zip_writer.h"

namespace qx::portal {
namespace {

// An empty executable name falls back to appName, here and in the Info.plist's CFBundleExecutable,
// so the two always agree.
std::string executableName(const IpaContents& contents) {
  return contents.executable.empty() ? contents.appName : contents.executable;
}

Array urlTypes(const IpaContents& contents) {
  Array schemes;
  for (const auto& scheme : contents.urlSchemes) schemes.emplace_back(scheme);
  // All schemes go into a single URL type named after the bundle identifier.
  return Array{Map{{"CFBundleURLName", contents.bundleId}, {"CFBundleURLSchemes", schemes}}};
}

Status writeEntries(ZipWriter& zip, const IpaContents& contents, std::uint64_t padBytes,
                    bool withPad) {
  std::string app = "Payload/" + contents.appName + ".app/";
  std::vector<std::pair<std::string, std::string>> entries;
  if (contents.withInfoPlist) {
    entries.emplace_back(app + "Info.plist",
                         toPlist(infoDictionary(contents), contents.plistFormat));
  }
  // The executable is only a shell script that echoes the bundle identifier.
  entries.emplace_back(app + executableName(contents),
                       "#!/bin/sh\necho " + contents.bundleId + "\n");
  // Every image shares one colour derived from the bundle identifier, so icons differ between
  // games but not between runs.
  Rgb colour = colourFor(contents.bundleId);
  entries.emplace_back(app + "Icon.png", makePng(57, 57, colour));
  entries.emplace_back(app + "Icon@2x.png", makePng(114, 114, colour));
  if (contents.withArtwork) entries.emplace_back("iTunesArtwork", makePng(256, 256, colour));
  // Extra entries are added after the standard ones, in their given order.
  for (const auto& extra : contents.extraEntries) entries.push_back(extra);

  for (const auto& [name, bytes] : entries) {
    if (auto s = zip.add(name, bytes); !s) return s;
  }
  if (!withPad) return Status::ok();
  // OR-ing in 1 makes the seed odd and so never zero, which PadStream requires.
  PadStream pad(stableHash(contents.bundleId + "|" + contents.bundleVersion) | 1);
  // The padding is written uncompressed and pulled through the callback in chunks; since chunked
  // fills match a single fill, the bytes do not depend on the chunk sizes the writer uses.
  return zip.addStored(app + "assets.dat", padBytes,
                       [&pad](std::uint8_t* out, size_t n) { pad.fill(out, n); });
}

Result<std::uint64_t> writeOnce(const std::filesystem::path& path, const IpaContents& contents,
                                std::uint64_t padBytes) {
  auto zip = ZipWriter::create(path);
  if (!zip) return zip.status();
  // The padding entry exists on every pass when a size is asked, even with zero bytes, so its
  // header overhead is already in the first measurement.
  if (auto s = writeEntries(**zip, contents, padBytes, contents.size > 0); !s) return s;
  if (auto s = (*zip)->close(); !s) return s;
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return Status::error("cannot measure " + path.string() + ": " + ec.message());
  return static_cast<std::uint64_t>(size);
}

// The archive's overhead does not depend on the padding's length (short of the zip64 switch at
// 4 GiB), so a measured first pass tells the padding that gives the exact size.
Status writeSized(const std::filesystem::path& path, const IpaContents& contents) {
  std::uint64_t pad = 0;
  for (int pass = 0; pass < 3; ++pass) {
    auto size = writeOnce(path, contents, pad);
    if (!size) return size.status();
    // Stops when the size is exact, when no size was asked, or when the archive without padding is
    // already larger than asked.
    if (*size == contents.size || contents.size == 0 || (pad == 0 && *size > contents.size)) {
      return Status::ok();
    }
    // Worked example: asking for 100000 bytes, pass 0 with pad 0 measures 30000, so pad becomes
    // 70000 and pass 1 should measure exactly 100000.
    pad = pad + contents.size - *size;
  }
  return Status::error("cannot reach the package size " + std::to_string(contents.size));
}

}  // namespace

Map infoDictionary(const IpaContents& contents) {
  Map info{
      {"CFBundleIdentifier", contents.bundleId},
      {"CFBundleShortVersionString", contents.shortVersion},
      {"CFBundleVersion", contents.bundleVersion},
      {"CFBundleDisplayName", contents.displayName},
      {"CFBundleName", contents.appName},
      {"CFBundleExecutable", executableName(contents)},
      {"CFBundleIconFiles", Array{Value("Icon.png"), Value("Icon@2x.png")}},
      {"CFBundlePackageType", "APPL"},
      {"MinimumOSVersion", "4.3"},
  };
  // CFBundleURLTypes is present only when the contents lists schemes.
  if (!contents.urlSchemes.empty()) info.set("CFBundleURLTypes", urlTypes(contents));
  // Overrides run last, so they can replace or remove any generated key, including the URL types.
  for (const auto& [key, value] : contents.infoOverrides) {
    if (value.isNull()) {
      info.erase(key);
    } else {
      info.set(key, value);
    }
  }
  return info;
}

// On failure the partial file is removed and `path` is left as it was.
Status writeIpa(const std::filesystem::path& path, const IpaContents& contents) {
  auto temp = path;
  temp += ".part";
  if (auto s = writeSized(temp, contents); !s) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return s;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec)
    return Status::error("cannot move the package into " + path.string() + ": " + ec.message());
  return Status::ok();
}

}  // namespace qx::portal
