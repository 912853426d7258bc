#pragma once
// Writes zip archives with minizip: small entries deflated, large generated ones stored. Used for
// the generated packages and the page-template archive. Not thread-safe; one writer per file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"

namespace qx::portal {

class ZipWriter {
 public:
  // Fills `buffer` with the next `size` bytes of a streamed entry.
  using Generator = std::function<void(std::uint8_t* buffer, size_t size)>;

  static Result<std::unique_ptr<ZipWriter>> create(const std::filesystem::path& path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  Status add(const std::string& name, std::string_view bytes, bool deflate = true);
  // A stored (not deflated) entry of `size` bytes produced in chunks by `generate`.
  Status addStored(const std::string& name, std::uint64_t size, const Generator& generate);
  // Writes the central directory; the archive is complete only after this returns ok.
  Status close();

 private:
  explicit ZipWriter(void* handle, std::filesystem::path path);
  Status open(const std::string& name, bool deflate, bool zip64);
  Status write(const void* data, size_t size);
  Status finishEntry(const std::string& name);

  void* handle_;
  std::filesystem::path path_;
};

}  // namespace qx::portal
