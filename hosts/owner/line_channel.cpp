/*
 * Frames each message as one JSON line. send writes the whole line under a mutex. receive reads
 * chunks into a buffer until a newline is present, then parses and drops that one line.
 */
#include "hosts/owner/line_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/value_json.h"

namespace qx::owner {

bool LineChannel::send(const Value& message) {
  const std::string line = toJson(message) + "\n";
  std::lock_guard lock(sendMutex_);
  for (size_t sent = 0; sent < line.size();) {
    ssize_t n = ::send(fd_.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte send or any error other than an interruption returns false, and the part of the
    // line already written stays sent.
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::optional<Value> LineChannel::receive() {
  size_t end;
  while ((end = buffer_.find('\n')) == std::string::npos) {
    char chunk[4096];
    ssize_t n = ::read(fd_.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
  auto message = parseJson(std::string_view(buffer_).substr(0, end));
  // The line is erased even when it fails to parse, so the next receive starts after it, and bytes
  // past the newline stay buffered.
  buffer_.erase(0, end + 1);
  if (!message || !message->isMap()) return std::nullopt;
  return message;
}

}  // namespace qx::owner
