#include "core/atomic_file.h"

#include <string>

#include "platform/os_file.h"

namespace qx {
namespace {

Status failure(const std::string& what, const std::filesystem::path& path,
               const std::error_code& error) {
  return Status::error(what + " " + path.string() + ": " + error.message());
}

}  // namespace

// One allocation of the file's size, read straight into: a stream copied every byte twice.
std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::error_code error;
  os::File file = os::File::open(path, os::File::Mode::Read, error);
  if (error) return std::nullopt;
  std::string bytes(file.sizeHint(), '\0');
  std::size_t filled = 0;
  for (;;) {
    char more[4096];  // past the size: the file grew, or reports none (/proc)
    const bool inPlace = filled < bytes.size();
    const std::size_t n = inPlace ? file.read(bytes.data() + filled, bytes.size() - filled, error)
                                  : file.read(more, sizeof more, error);
    if (error) return std::nullopt;
    if (n == 0) break;
    if (!inPlace) bytes.append(more, n);
    filled += n;
  }
  bytes.resize(filled);
  return bytes;
}

Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  std::filesystem::path temp;
  os::File file =
      os::File::createUnique(dir / ("." + path.filename().string() + ".tmp-"), temp, error);
  if (error) return failure("cannot create a temporary file beside", path, error);
  error = file.write(bytes);
  if (!error) error = file.sync();
  if (auto closed = file.close(); !error) error = closed;
  if (!error) std::filesystem::rename(temp, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return failure("cannot write", path, error);
  }
  // Makes the rename durable; a failure here does not undo the write, so it is not reported.
  (void)os::syncDirectory(dir);
  return Status::ok();
}

}  // namespace qx
