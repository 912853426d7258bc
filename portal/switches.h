#pragma once
// Run-time switches for tests and demonstrations: transfer throttling, dropped connections,
// per-path status or redirect answers and delays. Thread-safe: one lock guards everything;
// request threads read, tests and the control endpoints write.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qx::portal {

// How one answer is forced: a status with an optional body, a redirect, and/or a delay.
struct PathRule {
  int status = 0;        // 0 keeps the real answer
  std::string location;  // a redirect to this URL (status 302 unless given)
  std::string body;      // the body of a forced status
  int delayMs = 0;       // wait before answering
  int times = -1;        // how many answers it applies to; -1 for every one
};

// What a file transfer does: its rate and where it breaks off.
struct TransferShaping {
  std::uint64_t bytesPerSecond = 0;        // 0 = unlimited
  std::optional<std::uint64_t> dropAfter;  // close the connection after this many body bytes
};

class Switches {
 public:
  void setThrottle(std::uint64_t bytesPerSecond);
  // The next `times` file transfers whose path starts with `pathPrefix` are cut after `bytes`.
  void dropAfter(std::uint64_t bytes, int times = 1, const std::string& pathPrefix = "");
  void setRule(const std::string& path, PathRule rule);
  void clearRule(const std::string& path);
  void reset();

  // The shaping of a transfer about to start; consumes one planned drop that matches.
  TransferShaping shapingFor(const std::string& path);
  // The rule of an exact path, consuming one of its uses.
  std::optional<PathRule> takeRule(const std::string& path);

 private:
  struct Drop {
    std::uint64_t bytes = 0;
    int times = 0;
    std::string prefix;
  };
  std::mutex mutex_;
  std::uint64_t bytesPerSecond_ = 0;       // guarded by mutex_
  std::optional<Drop> drop_;               // guarded by mutex_
  std::map<std::string, PathRule> rules_;  // guarded by mutex_
};

}  // namespace qx::portal
