/*
 * Unpacks an iOS application package (a zip archive) into a directory in two passes. planArchive
 * first walks the central directory, refusing unsafe, encrypted, oversized or unsupported entries.
 * For the contents of the one Payload/<Name>.app and a top-level iTunesArtwork, it records where
 * each will land and its archive position. unpackIpa then reads and checks Info.plist, checks free
 * space, extracts each planned entry by seeking back to its position, sets directory modes and
 * syncs the file system once. Every step returns a Status carrying an InstallCode, and the first
 * failure ends the unpack.
 */
#include "hosts/linux/device/ipa_unpacker.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/property_list.h"
#include "hosts/linux/device/durable_file.h"
#include "hosts/linux/device/install_code.h"

namespace qx::linux_host {
namespace fs = std::filesystem;
namespace {

// 8 << 20 is 8388608 bytes; a larger Info.plist is refused before any of it is read.
constexpr std::uint64_t kMaxInfoPlistBytes = 8 << 20;
// The size of planEntry's name buffer; a name of this many bytes or more is refused.
constexpr size_t kMaxNameBytes = 4096;
constexpr size_t kMaxNamePartBytes = 255;  // what a directory entry of the device can hold
// The host value in the high byte of the zip "version made by" field. Only when it is this value
// are the upper 16 bits of the external attributes read as a Unix mode.
constexpr int kZipMadeByUnix = 3;
// This minizip reads the 64-bit size of a large entry as this 32-bit marker, so an entry of
// 4 GiB or more cannot be bounded reliably and is refused.
constexpr std::uint64_t kZip64Marker = 0xffffffffu;
// Files of 1 MiB or more get a write-back request as soon as they are extracted.
constexpr std::uint64_t kEarlyWritebackBytes = 1 << 20;

struct UnzipCloser {
  void operator()(void* file) const { unzClose(file); }
};
using UnzipFile = std::unique_ptr<void, UnzipCloser>;

Status fail(InstallCode code, std::string message) {
  return Status::error(std::move(message), code);
}

// Holds what the second pass needs to revisit one entry: its saved archive position, its
// destination with the Payload prefix removed, and the size its extracted data must match.
struct PlannedEntry {
  unz64_file_pos position{};
  std::string name;  // as in the archive, for messages
  fs::path target;   // relative to the staging directory
  bool directory = false;
  std::uint64_t size = 0;
  mode_t mode = 0644;
};

// apps collects the distinct <Name>.app names seen under Payload, so a second application shows up
// after the walk. info copies the Info.plist entry. totalBytes sums the declared sizes of the
// files to be written.
struct Plan {
  std::vector<PlannedEntry> entries;  // only those unpacked
  std::set<std::string> apps;
  std::optional<PlannedEntry> info;
  bool hasArtwork = false;
  std::uint64_t totalBytes = 0;
};

// The path's components without empty and "." ones; nullopt when it is absolute, climbs with
// "..", or uses backslashes (a separator for some archivers).
std::optional<std::vector<std::string>> safeComponents(std::string_view name) {
  // A leading '/' means the name is absolute; a backslash is refused outright rather than being
  // read as a separator.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos)
    return std::nullopt;
  std::vector<std::string> parts;
  while (!name.empty()) {
    const size_t slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    // A ".." anywhere refuses the name, even one that stays inside, such as "a/../b".
    if (part == "..") return std::nullopt;
    // Empty and "." parts are dropped: "Payload//A.app/./x" gives Payload, A.app, x.
    if (!part.empty() && part != ".") parts.emplace_back(part);
    name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
  }
  return parts;
}

// Something must come before the suffix, so a part named just ".app" does not count as an
// application.
bool isAppDirectory(const std::string& part) { return part.size() > 4 && part.ends_with(".app"); }

// Classifies the current entry and adds it to the plan when it is unpacked.
Status planEntry(unzFile zip, Plan& plan) {
  unz_file_info64 info{};
  char name[kMaxNameBytes];
  if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
    return fail(kInstallCorrupt, "unreadable entry in the central directory");
  // size_filename is the name's full length from the central directory, so a name that did not fit
  // the buffer is refused instead of being cut.
  if (info.size_filename >= sizeof name)
    return fail(kInstallUnsafeEntry, "entry name of " + std::to_string(info.size_filename) +
                                         " bytes, more than " + std::to_string(kMaxNameBytes));
  const std::string entryName(name, info.size_filename);
  const auto parts = safeComponents(entryName);
  if (!parts) return fail(kInstallUnsafeEntry, "entry leaves its directory: " + entryName);
  for (const std::string& part : *parts) {
    if (part.size() > kMaxNamePartBytes)
      return fail(kInstallUnsafeEntry, "entry name has a part of " + std::to_string(part.size()) +
                                           " bytes, more than " +
                                           std::to_string(kMaxNamePartBytes) + ": " + entryName);
  }
  // A worked example: version 0x031e has host 3, and external attributes 0x81ed0000 give mode
  // 0100755, a regular file with mode 0755. Other hosts leave 0, meaning the type is unknown; such
  // entries pass the next check.
  const mode_t unixMode = (info.version >> 8) == kZipMadeByUnix ? info.external_fa >> 16 : 0;
  const mode_t type = unixMode & S_IFMT;
  if (type != 0 && type != S_IFREG && type != S_IFDIR)
    return fail(kInstallUnsafeEntry, "entry is a link or special file: " + entryName);
  // Bit 0 of the general-purpose flags marks an encrypted entry.
  if (info.flag & 1) return fail(kInstallCorrupt, "entry is encrypted: " + entryName);
  // The comparison includes the marker itself, so an entry of exactly 0xffffffff bytes is refused
  // too.
  if (info.uncompressed_size >= kZip64Marker)
    return fail(kInstallTooLarge, "entry of 4 GiB or more: " + entryName);
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
    return fail(kInstallCorrupt, "unsupported compression in " + entryName);

  PlannedEntry entry;
  entry.name = entryName;
  // Either a trailing slash or a directory mode makes the entry a directory. Its declared size is
  // then ignored, so it adds nothing to totalBytes.
  entry.directory = entryName.ends_with('/') || type == S_IFDIR;
  entry.size = entry.directory ? 0 : info.uncompressed_size;
  // Any execute bit gives 0755, otherwise 0644; without a Unix mode the result is always 0644.
  entry.mode = (unixMode & 0111) ? 0755 : 0644;
  // The position is saved now, so extraction can seek straight back without walking the central
  // directory again.
  if (unzGetFilePos64(zip, &entry.position) != UNZ_OK)
    return fail(kInstallCorrupt, "unreadable entry position: " + entryName);

  const bool inApp = parts->size() >= 2 && (*parts)[0] == "Payload" && isAppDirectory((*parts)[1]);
  const bool isArtwork = parts->size() == 1 && (*parts)[0] == "iTunesArtwork" && !entry.directory;
  if (!inApp && !isArtwork) return Status::ok();  // signatures, metadata: not installed
  // The target drops "Payload" but keeps the .app part: Payload/Game.app/icon.png lands at
  // Game.app/icon.png, and iTunesArtwork lands at iTunesArtwork.
  for (size_t i = inApp ? 1 : 0; i < parts->size(); ++i) entry.target /= (*parts)[i];
  if (inApp) plan.apps.insert((*parts)[1]);
  // Only an Info.plist directly inside the .app counts; if the archive names it twice, the later
  // entry is kept.
  if (inApp && parts->size() == 3 && (*parts)[2] == "Info.plist" && !entry.directory)
    plan.info = entry;
  plan.hasArtwork = plan.hasArtwork || isArtwork;
  plan.totalBytes += entry.size;  // at most maxEntries sizes below 4 GiB: no overflow
  plan.entries.push_back(std::move(entry));
  return Status::ok();
}

Result<Plan> planArchive(unzFile zip, const UnpackLimits& limits) {
  Plan plan;
  std::uint64_t count = 0;
  // Any code other than OK or end-of-list means a damaged directory. The count is checked first,
  // so entry maxEntries+1 is refused without being read.
  for (int rc = unzGoToFirstFile(zip); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(zip)) {
    if (rc != UNZ_OK) return fail(kInstallCorrupt, "damaged central directory");
    if (++count > limits.maxEntries)
      return fail(kInstallTooLarge,
                  "more than " + std::to_string(limits.maxEntries) + " entries in the package");
    if (Status s = planEntry(zip, plan); !s) return s;
  }
  // Zero applications and two different ones both give kInstallNoApplication. Because apps is a
  // set, any number of entries under one .app count once.
  if (plan.apps.size() != 1)
    return fail(kInstallNoApplication,
                "expected one Payload/<Name>.app, found " + std::to_string(plan.apps.size()));
  if (!plan.info)
    return fail(kInstallNoApplication, "Payload/" + *plan.apps.begin() + " has no Info.plist");
  // This check uses the declared sizes; readEntry later makes each entry's real data match its
  // declared size.
  if (plan.totalBytes > limits.maxUnpackedBytes)
    return fail(kInstallTooLarge, "declared size " + std::to_string(plan.totalBytes) +
                                      " bytes exceeds the limit of " +
                                      std::to_string(limits.maxUnpackedBytes));
  return plan;
}

Status checkFreeSpace(const fs::path& into, std::uint64_t needed, const UnpackLimits& limits) {
  struct statvfs st {};
  if (::statvfs(into.c_str(), &st) != 0)
    return fail(kInstallDeviceError,
                "cannot read free space: " + std::string(std::strerror(errno)));
  // Counts the blocks available to an unprivileged process, times the fragment size: 1000 blocks
  // of 4096 bytes give 4096000 bytes.
  const auto available = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  // The reserve is subtracted only once it is known to fit, so the unsigned subtraction cannot
  // wrap. For example, 10 MiB free with a 4 MiB reserve admits at most 6 MiB.
  if (available < limits.reservedBytes || needed > available - limits.reservedBytes)
    return fail(kInstallNoSpace, "package needs " + std::to_string(needed) + " bytes, " +
                                     std::to_string(available) + " free");
  return Status::ok();
}

// Directories get their mode here, not from the archive or the process's umask: readable and
// searchable by all, writable by the owner only.
constexpr mode_t kDirectoryMode = 0755;

// Streams the entry's data to `sink`; the data must match the declared size and checksum.
template <class Sink>
Status readEntry(unzFile zip, const PlannedEntry& entry, Sink&& sink) {
  if (unzGoToFilePos64(zip, &entry.position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
    return fail(kInstallCorrupt, "cannot open entry " + entry.name);
  // One 1 MiB buffer per thread, reused across entries and across calls.
  static thread_local std::vector<char> buffer(1 << 20);
  std::uint64_t total = 0;
  Status status;
  int n = 0;
  // The loop stops at end of data (0), at a read error (negative), or at the first sink failure.
  while (status && (n = unzReadCurrentFile(zip, buffer.data(), buffer.size())) > 0) {
    total += static_cast<std::uint64_t>(n);
    status = sink(buffer.data(), static_cast<size_t>(n));
  }
  // The entry is closed on every path. Once all data has been read, minizip's close also reports a
  // checksum mismatch.
  const int closed = unzCloseCurrentFile(zip);
  if (!status) return status;
  // A size mismatch counts as damage even without a minizip error, which keeps totalBytes a bound
  // on what is written.
  if (n < 0 || closed != UNZ_OK || total != entry.size)
    return fail(kInstallCorrupt, "damaged data in " + entry.name);
  return Status::ok();
}

Status writeFailure(const PlannedEntry& entry) {
  // Reads errno from the call that just failed; a full disk and an exhausted quota both give
  // kInstallNoSpace.
  const bool full = errno == ENOSPC || errno == EDQUOT;
  return fail(full ? kInstallNoSpace : kInstallDeviceError,
              "cannot write " + entry.name + ": " + std::strerror(errno));
}

Status extractFile(unzFile zip, const PlannedEntry& entry, const fs::path& into) {
  const fs::path path = into / entry.target;
  std::error_code ec;
  // The archive need not list directory entries, so parents are created here; a failure is
  // reported as a conflict between entries.
  fs::create_directories(path.parent_path(), ec);
  if (ec) return fail(kInstallCorrupt, "entries conflict at " + entry.name);
  UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, entry.mode));
  if (!fd.valid()) {
    // These errors mean another entry already holds the name, or a part of the path is a file, so
    // they count as archive faults rather than device errors.
    if (errno == EEXIST || errno == ENOTDIR || errno == EISDIR)
      return fail(kInstallCorrupt, "entries conflict at " + entry.name);
    return writeFailure(entry);
  }
  Status read = readEntry(zip, entry, [&](const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd.get(), data, size);
      // A write interrupted before it wrote anything is retried; a partial write advances the
      // pointer and loops.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return writeFailure(entry);
      data += n;
      size -= static_cast<size_t>(n);
    }
    return Status::ok();
  });
  if (!read) return read;
  // Starts writing a large file back now, so the barrier at the end finds less left to do.
  if (entry.size >= kEarlyWritebackBytes) ::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  return Status::ok();
}

Status extractAll(unzFile zip, const Plan& plan, const fs::path& into) {
  // Entries are handled in archive order. A directory entry that follows its own files still
  // succeeds, because create_directories accepts existing directories.
  for (const PlannedEntry& entry : plan.entries) {
    if (!entry.directory) {
      if (Status s = extractFile(zip, entry, into); !s) return s;
      continue;
    }
    std::error_code ec;
    fs::create_directories(into / entry.target, ec);
    if (ec) return fail(kInstallCorrupt, "entries conflict at " + entry.name);
  }
  return Status::ok();
}

// Gives every directory its mode, then puts one durability barrier under the whole package:
// every file and directory written under `root` reaches the disk before the installation is
// committed. An fsync per file and per directory waited for a journal commit each, which made
// thousands of small files take minutes; one sync of the file system waits once.
Status settleTree(const fs::path& root) {
  std::error_code ec;
  // The directory test skips symlinks, since chmod would follow one. An error from the iterator or
  // from a test ends the loop and is reported after it through ec.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec) &&
        ::chmod(it->path().c_str(), kDirectoryMode) != 0)
      return fail(kInstallDeviceError, "cannot set the mode of " + it->path().string());
  }
  // The iterator does not visit the root, so the root gets its mode here.
  if (ec || ::chmod(root.c_str(), kDirectoryMode) != 0)
    return fail(kInstallDeviceError, "cannot set the mode of " + root.string());
  UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // syncfs flushes the whole file system holding root in one call, including data that other
  // processes wrote.
  if (!fd.valid() || ::syncfs(fd.get()) != 0)
    return fail(kInstallDeviceError, "cannot sync " + root.string() + ": " + std::strerror(errno));
  return Status::ok();
}

Result<Map> readInfo(unzFile zip, const PlannedEntry& entry) {
  // Checked against the declared size, which readEntry then enforces while reading.
  if (entry.size > kMaxInfoPlistBytes) return fail(kInstallBadInfo, "Info.plist too large");
  std::string bytes;
  Status read = readEntry(zip, entry, [&](const char* data, size_t size) {
    bytes.append(data, size);
    return Status::ok();
  });
  if (!read) return read;
  const Result<Value> info = readPropertyListBytes(bytes);
  if (!info) return fail(kInstallBadInfo, "Info.plist: " + info.status().message());
  if (!info->isMap()) return fail(kInstallBadInfo, "Info.plist holds no dictionary");
  const std::string identifier = (*info)["CFBundleIdentifier"].asString();
  // Only the identifier is checked; the returned map keeps every key as it was read.
  if (!isValidBundleIdentifier(identifier))
    return fail(kInstallBadInfo, "Info.plist has no valid CFBundleIdentifier");
  return info->map();
}

}  // namespace

bool isValidBundleIdentifier(const std::string& identifier) {
  // The identifier must be 1 to 255 characters and must not start with '.'. For example,
  // "com.example.game" passes, while ".game" and "com.example game" fail.
  if (identifier.empty() || identifier.size() > 255 || identifier.front() == '.') return false;
  for (const char c : identifier) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Result<UnpackedPackage> unpackIpa(const fs::path& package, const fs::path& into,
                                  const UnpackLimits& limits) {
  // Checked first, so an unreadable file gives kInstallUnreadable rather than the kInstallCorrupt
  // that a failed unzOpen64 would give.
  if (::access(package.c_str(), R_OK) != 0)
    return fail(kInstallUnreadable, "cannot read package " + package.string());
  UnzipFile zip(unzOpen64(package.c_str()));
  if (!zip) return fail(kInstallCorrupt, "not a zip archive: " + package.string());
  Result<Plan> plan = planArchive(zip.get(), limits);
  if (!plan) return plan.status();
  // Info.plist is read straight from the archive before anything is written, so a bad identifier
  // fails with nothing extracted.
  Result<Map> info = readInfo(zip.get(), *plan->info);
  if (!info) return info.status();
  if (Status s = checkFreeSpace(into, plan->totalBytes, limits); !s) return s;
  if (Status s = extractAll(zip.get(), *plan, into); !s) return s;
  // Runs only after every entry is extracted; until it succeeds, none of the written data is known
  // to be on disk.
  if (Status s = settleTree(into); !s) return s;
  // planArchive guarantees exactly one name here, and it is relative to `into`.
  return UnpackedPackage{*plan->apps.begin(), std::move(*info), plan->hasArtwork};
}

}  // namespace qx::linux_host
