/*
 * Builds zip archives shaped like iOS app packages for tests. Builder calls only record entries;
 * write() then streams them in order into a minizip archive, putting Unix mode bits in each
 * entry's external attributes. Generated entries hold seeded PadStream bytes, and declaring
 * entries carry a header size that differs from their stored bytes.
 */
#include "support/ipa_builder.h"

#include <minizip/zip.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <zlib.h>

#include <memory>

#include "core/property_list.h"
#include "portal/pad_stream.h"

namespace qx::test {
namespace {

portal::PadStream padFor(std::uint32_t seed) {
  // The seed fills the high 32 bits and a fixed value the low ones, so distinct seeds always give
  // distinct stream seeds.
  return portal::PadStream((std::uint64_t{seed} << 32) | 0x9e3779b9u);
}

// The high byte marks a Unix host, which tells zip readers to take the upper 16 bits of the
// external attributes as a mode.
constexpr uLong kMadeByUnix = (3 << 8) | 20;
constexpr size_t kChunk = 1 << 20;

struct ZipCloser {
  void operator()(void* zip) const { zipClose(zip, nullptr); }
};

bool openEntry(zipFile zip, const std::string& name, mode_t mode, int method, bool raw) {
  zip_fileinfo info{};
  info.external_fa = static_cast<uLong>(mode) << 16;
  // Method 0 stores bytes at level 0; raw=1 lets the caller give size and CRC at close; the final
  // 1 turns on zip64 so entries over 4 GiB fit.
  return zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                 method ? Z_DEFAULT_COMPRESSION : 0, raw ? 1 : 0, -MAX_WBITS,
                                 DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, 0,
                                 1) == ZIP_OK;
}

bool writeBytes(zipFile zip, const char* data, size_t size) {
  return zipWriteInFileInZip(zip, data, static_cast<unsigned>(size)) == ZIP_OK;
}

}  // namespace

std::string generatedContent(std::uint64_t size, std::uint32_t seed) {
  std::string out(size, '\0');
  padFor(seed).fill(out.data(), out.size());
  return out;
}

IpaBuilder& IpaBuilder::file(std::string name, std::string content, mode_t mode) {
  entries_.push_back({Kind::File, std::move(name), std::move(content), mode});
  return *this;
}

IpaBuilder& IpaBuilder::directory(std::string name) {
  // A directory is a File entry with no content, marked only by its S_IFDIR mode.
  entries_.push_back({Kind::File, std::move(name), {}, S_IFDIR | 0755});
  return *this;
}

IpaBuilder& IpaBuilder::symlink(std::string name, std::string target) {
  entries_.push_back({Kind::Link, std::move(name), std::move(target), S_IFLNK | 0777});
  return *this;
}

IpaBuilder& IpaBuilder::generated(std::string name, std::uint64_t size, std::uint32_t seed) {
  entries_.push_back({Kind::Generated, std::move(name), {}, 0644, size, seed});
  return *this;
}

IpaBuilder& IpaBuilder::declaring(std::string name, std::string content, std::uint64_t size) {
  entries_.push_back({Kind::Declaring, std::move(name), std::move(content), 0644, size});
  return *this;
}

bool IpaBuilder::write(const std::filesystem::path& path) const {
  std::unique_ptr<void, ZipCloser> zip(zipOpen64(path.c_str(), APPEND_STATUS_CREATE));
  if (!zip) return false;
  for (const Entry& e : entries_) {
    // A mode without file-type bits is taken as a regular file: 0644 becomes S_IFREG|0644, while
    // S_IFDIR|0755 stays as given.
    const mode_t mode = (e.mode & S_IFMT) ? e.mode : (S_IFREG | e.mode);
    bool ok = false;
    switch (e.kind) {
      case Kind::File:
      case Kind::Link:
        ok = openEntry(zip.get(), e.name, mode, Z_DEFLATED, false) &&
             writeBytes(zip.get(), e.content.data(), e.content.size()) &&
             zipCloseFileInZip(zip.get()) == ZIP_OK;
        break;
      case Kind::Generated: {
        // Stored uncompressed and filled 1 MiB at a time, so a large size never sits in memory at
        // once: 2.5 MiB is written as 1, 1, then 0.5 MiB.
        ok = openEntry(zip.get(), e.name, mode, 0, false);
        portal::PadStream stream = padFor(e.seed);
        std::string chunk(kChunk, '\0');
        for (std::uint64_t left = e.size; ok && left > 0;
             left -= std::min<std::uint64_t>(left, kChunk)) {
          const size_t n = static_cast<size_t>(std::min<std::uint64_t>(left, kChunk));
          stream.fill(chunk.data(), n);
          ok = writeBytes(zip.get(), chunk.data(), n);
        }
        ok = ok && zipCloseFileInZip(zip.get()) == ZIP_OK;
        break;
      }
      case Kind::Declaring: {
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.content.data()),
                                static_cast<uInt>(e.content.size()));
        // Raw mode writes content as given and closes with e.size as the declared uncompressed
        // size and content's CRC, so the header and the real length can disagree.
        ok = openEntry(zip.get(), e.name, mode, 0, true) &&
             writeBytes(zip.get(), e.content.data(), e.content.size()) &&
             zipCloseFileInZipRaw64(zip.get(), e.size, crc) == ZIP_OK;
        break;
      }
    }
    if (!ok) return false;
  }
  // Released first so the deleter does not close the archive a second time, and the close result
  // decides success.
  return zipClose(zip.release(), nullptr) == ZIP_OK;
}

Map infoFor(const TestApp& app) {
  Map info{{"CFBundleIdentifier", app.identifier},      {"CFBundleName", app.name},
           {"CFBundleDisplayName", app.name},           {"CFBundleExecutable", app.name},
           {"CFBundleShortVersionString", app.version}, {"CFBundleVersion", app.version},
           {"CFBundleIconFiles", Array{"Icon.png"}}};
  if (!app.schemes.empty()) {
    Array schemes(app.schemes.begin(), app.schemes.end());
    info.set("CFBundleURLTypes",
             Array{Map{{"CFBundleURLName", app.identifier}, {"CFBundleURLSchemes", schemes}}});
  }
  return info;
}

std::string infoPlistBytes(const Map& info, bool binary) {
  if (binary) return encodePropertyList(info).value();
  auto root = plistFromValue(info);
  char* xml = nullptr;
  uint32_t length = 0;
  // libplist allocates the XML text, hence the copy into a string and the matching free.
  plist_to_xml(root.value().get(), &xml, &length);
  std::string out(xml, length);
  plist_to_xml_free(xml);
  return out;
}

IpaBuilder appPackage(const TestApp& app) {
  // For name Demo every bundle file lies under Payload/Demo.app/, while iTunesArtwork goes at the
  // archive root.
  const std::string dir = "Payload/" + app.name + ".app/";
  IpaBuilder builder;
  // The executable is a 0755 shell script that prints the identifier and version.
  builder.directory(dir)
      .file(dir + "Info.plist", infoPlistBytes(infoFor(app), app.binaryPlist))
      .file(dir + app.name, "#!/bin/sh\necho " + app.identifier + " " + app.version + "\n", 0755)
      .file(dir + "Icon.png", "icon of " + app.identifier);
  // data.bin always uses seed 7 and is added only when dataBytes is positive.
  if (app.dataBytes > 0) builder.generated(dir + "data.bin", app.dataBytes, 7);
  if (app.artwork) builder.file("iTunesArtwork", "artwork " + app.version);
  return builder;
}

bool writeApp(const std::filesystem::path& path, const TestApp& app) {
  return appPackage(app).write(path);
}

}  // namespace qx::test
