/*
 * Wraps one minizip handle. create opens a new archive, each entry goes through open, one or more
 * write calls and finishEntry, and close writes the central directory. add feeds an in-memory
 * string and addStored a generated stream, both in chunks of at most kChunk bytes, so
 * zipWriteInFileInZip never receives more than 1 MiB at once. All entries share the one handle, so
 * they must be written one after another, each finished before the next is opened.
 */
#include "zip_writer.h"

#include <minizip/zip.h>

#include <algorithm>
#include <vector>

namespace qx::portal {
namespace {

// Stored entries of this size or larger are opened with the zip64 flag; add never sets it.
constexpr std::uint64_t kZip64Threshold = 0xffffffffULL;
constexpr size_t kChunk = 1 << 20;

}  // namespace

Result<std::unique_ptr<ZipWriter>> ZipWriter::create(const std::filesystem::path& path) {
  zipFile handle = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!handle) return Status::error("cannot create the zip archive " + path.string());
  return std::unique_ptr<ZipWriter>(new ZipWriter(handle, path));
}

ZipWriter::ZipWriter(void* handle, std::filesystem::path path)
    : handle_(handle), path_(std::move(path)) {}

ZipWriter::~ZipWriter() {
  // close sets handle_ to null, so an archive that was already closed is not closed again here.
  if (handle_) zipClose(handle_, nullptr);
}

Status ZipWriter::open(const std::string& name, bool deflate, bool zip64) {
  zip_fileinfo info{};
  // A fixed date keeps generated archives byte-identical from one run to the next.
  info.tmz_date = {0, 0, 12, 1, 0, 2026};
  // Method 0 with level 0 writes the entry stored rather than deflated.
  int method = deflate ? Z_DEFLATED : 0;
  int level = deflate ? Z_DEFAULT_COMPRESSION : 0;
  // -MAX_WBITS asks zlib for raw deflate data, since zip entries carry no zlib header; the last
  // argument is the zip64 flag.
  int rc = zipOpenNewFileInZip4_64(handle_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   method, level, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                   0, 0, zip64 ? 1 : 0);
  if (rc != ZIP_OK) return Status::error("cannot add " + name + " to " + path_.string());
  return Status::ok();
}

Status ZipWriter::write(const void* data, size_t size) {
  if (zipWriteInFileInZip(handle_, data, static_cast<unsigned>(size)) != ZIP_OK) {
    return Status::error("cannot write into " + path_.string());
  }
  return Status::ok();
}

Status ZipWriter::finishEntry(const std::string& name) {
  if (zipCloseFileInZip(handle_) != ZIP_OK) {
    return Status::error("cannot finish " + name + " in " + path_.string());
  }
  return Status::ok();
}

Status ZipWriter::add(const std::string& name, std::string_view bytes, bool deflate) {
  if (auto s = open(name, deflate, false); !s) return s;
  for (size_t offset = 0; offset < bytes.size(); offset += kChunk) {
    size_t n = std::min(kChunk, bytes.size() - offset);
    if (auto s = write(bytes.data() + offset, n); !s) return s;
  }
  return finishEntry(name);
}

Status ZipWriter::addStored(const std::string& name, std::uint64_t size,
                            const Generator& generate) {
  if (auto s = open(name, false, size >= kZip64Threshold); !s) return s;
  // The buffer gets the smaller of size and kChunk, so a 0-byte entry allocates nothing, the loop
  // never runs and the entry is empty.
  std::vector<std::uint8_t> buffer(static_cast<size_t>(std::min<std::uint64_t>(size, kChunk)));
  for (std::uint64_t done = 0; done < size;) {
    size_t n = static_cast<size_t>(std::min<std::uint64_t>(kChunk, size - done));
    generate(buffer.data(), n);
    if (auto s = write(buffer.data(), n); !s) return s;
    done += n;
  }
  return finishEntry(name);
}

Status ZipWriter::close() {
  int rc = zipClose(handle_, nullptr);
  // Cleared even when zipClose fails, so the destructor does not call zipClose a second time.
  handle_ = nullptr;
  if (rc != ZIP_OK) return Status::error("cannot complete the zip archive " + path_.string());
  return Status::ok();
}

}  // namespace qx::portal
