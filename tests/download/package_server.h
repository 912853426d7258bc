#pragma once
// A loopback server of package files for the download tests: byte ranges, a rate limit, planned
// connection drops, and the number of transfers it has seen running at once.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace qx::test {

class PackageServer {
 public:
  PackageServer();
  ~PackageServer();

  // Serves `size` pseudo-random bytes (distinct per name) at /pkg/<name>; returns the URL.
  std::string add(const std::string& name, std::size_t size);
  const std::string& bytes(const std::string& name) const { return files_.at(name); }

  void setThrottle(std::uint64_t bytesPerSecond) { bytesPerSecond_ = bytesPerSecond; }
  // The next transfer is cut after this many body bytes.
  void dropNextAfter(std::uint64_t bytes);
  int peakTransfers() const { return peak_; }
  int activeTransfers() const { return active_; }
  int requests() const { return requests_; }
  std::string lastRange() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::map<std::string, std::string> files_;
  std::atomic<std::uint64_t> bytesPerSecond_{0};
  mutable std::mutex mutex_;
  std::optional<std::uint64_t> dropAfter_;  // guarded by mutex_
  std::string lastRange_;                   // guarded by mutex_
  std::atomic<int> active_{0}, peak_{0}, requests_{0};
};

}  // namespace qx::test
