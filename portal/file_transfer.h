#pragma once
// Answers a request with a file or an in-memory body: single byte ranges (206 with
// Content-Range, 416 with "bytes */N" when unsatisfiable), throttling and a cut connection as the
// switches ask. Called on the server's request threads.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "switches.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace qx::portal {

class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual std::uint64_t size() const = 0;
  // Reads exactly `n` bytes at `offset`; false when they cannot be read.
  virtual bool read(std::uint64_t offset, char* out, size_t n) const = 0;
};

std::shared_ptr<BodySource> memoryBody(std::string bytes);
std::shared_ptr<BodySource> fileBody(const std::filesystem::path& path);  // null when unreadable

// A byte range [first, last] of a body of `size` bytes, from a Range header. Absent when the
// header is missing, malformed or asks for several ranges (the whole body is sent then).
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool satisfiable = true;
};
std::optional<ByteRange> parseRange(const std::string& header, std::uint64_t size);

// `stopping` is polled while throttled so that a stopping server is not held up. `lease` is held
// until the body has been sent or the connection has ended.
void sendBody(const httplib::Request& req, httplib::Response& res, std::shared_ptr<BodySource> body,
              const std::string& contentType, TransferShaping shaping,
              const std::atomic<bool>& stopping, std::shared_ptr<void> lease = nullptr);

}  // namespace qx::portal
