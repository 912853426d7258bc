#pragma once
// JSON lines over a connected stream socket: one message, a JSON object, per line.
//
// Threads: send() may be called from several threads at once (each line goes out whole);
// receive() from one thread at a time.

#include <mutex>
#include <optional>
#include <string>

#include "base/value.h"
#include "hosts/linux/device/durable_file.h"

namespace qx::owner {

class LineChannel {
 public:
  explicit LineChannel(linux_host::UniqueFd fd) : fd_(std::move(fd)) {}

  // False once the other side has gone; never raises SIGPIPE.
  bool send(const Value& message);
  // The next message; nullopt at the end of the stream or on a line that is not a JSON object.
  std::optional<Value> receive();
  // Whether a whole line is already buffered, so receive() will not block.
  bool hasBufferedLine() const { return buffer_.find('\n') != std::string::npos; }
  int fd() const { return fd_.get(); }

 private:
  linux_host::UniqueFd fd_;
  std::mutex sendMutex_;
  std::string buffer_;  // received bytes after the last whole line
};

}  // namespace qx::owner
