#pragma once
// The standard output or error of a command typed in a face: what the command writes goes to
// the face as "out" or "err" messages, a message per flush or whole lines. Thread-safe: the
// command's thread and the main queue (progress reports) write to the same stream.

#include <mutex>
#include <streambuf>
#include <string>

#include "hosts/owner/line_channel.h"

namespace qx::cli {

class FaceOutput final : public std::streambuf {
 public:
  FaceOutput(owner::LineChannel& channel, bool toError) : channel_(channel), toError_(toError) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Sends the pending text up to its last line end, or all of it; mutex_ held.
  void sendLocked(bool all);

  owner::LineChannel& channel_;
  const bool toError_;
  std::mutex mutex_;
  std::string pending_;  // guarded by mutex_
};

}  // namespace qx::cli
