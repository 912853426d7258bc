#pragma once
// The operating system's file calls that the standard library lacks: flushing a file or a
// directory to disk, creating a uniquely named file, writing without a stream's copy. Declared
// here and defined by the host's OS files library (hosts/linux/os), linked into every program:
// unlike the installed platform, files are needed before a platform exists (settings, tests of
// the foundation).
//
// Thread-safe for distinct files. Failures are the system's error codes; callers name the file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace qx::os {

class File {
 public:
  enum class Mode { Read, Append, Truncate };

  // Append and Truncate create the file (mode 0644). Reading a directory fails.
  static File open(const std::filesystem::path& path, Mode mode, std::error_code& error);
  // A new empty file for writing, uniquely named "<prefix>XXXXXX"; its path goes to created.
  static File createUnique(const std::filesystem::path& prefix, std::filesystem::path& created,
                           std::error_code& error);

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const { return handle_ >= 0; }
  // The size when opened; 0 for files that report none (/proc).
  std::uint64_t sizeHint() const { return sizeHint_; }
  // Up to size bytes; 0 at the end.
  std::size_t read(char* data, std::size_t size, std::error_code& error);
  // All of the bytes, or an error.
  std::error_code write(std::string_view bytes);
  // The bytes written so far are on disk once this returns without error.
  std::error_code sync();
  // Closes now, so that a failing close is seen; the destructor then does nothing.
  std::error_code close();

 private:
  explicit File(int handle, std::uint64_t sizeHint = 0) : handle_(handle), sizeHint_(sizeHint) {}
  int handle_ = -1;
  std::uint64_t sizeHint_ = 0;
};

// Makes renames and creations inside the directory durable.
std::error_code syncDirectory(const std::filesystem::path& directory);

}  // namespace qx::os
