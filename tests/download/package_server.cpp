/*
 * PackageServer runs an httplib server on loopback on its own thread and serves names added with
 * add under /pkg/<name>. Each GET records its Range header and takes any pending drop limit under
 * the mutex. It then streams the body in chunks of at most 16 KiB, paced to the throttle, while a
 * shared Transfer counts active and peak transfers. The constructor returns only once the server
 * runs, and the destructor stops and joins it.
 */
#include "package_server.h"

#include <httplib.h>

#include <chrono>
#include <random>
#include <utility>

namespace qx::test {

PackageServer::PackageServer() : server_(std::make_unique<httplib::Server>()) {
  server_->Get(R"(/pkg/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    // An unknown name gets 404 before the counter moves, so requests() counts served packages
    // only.
    auto it = files_.find(req.matches[1]);
    if (it == files_.end()) {
      res.status = 404;
      return;
    }
    ++requests_;
    std::optional<std::uint64_t> drop;
    {
      std::lock_guard lock(mutex_);
      // exchange takes the drop limit and clears it, so only one transfer is cut.
      drop = std::exchange(dropAfter_, std::nullopt);
      lastRange_ = req.get_header_value("Range");
    }
    const std::string& body = it->second;
    struct Transfer {
      PackageServer* server;
      std::uint64_t sent = 0;
      std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
      explicit Transfer(PackageServer* s) : server(s) {
        int now = ++server->active_;
        // On failure, compare_exchange_weak reloads peak, and the loop ends once peak is already
        // at least now.
        for (int peak = server->peak_; now > peak && !server->peak_.compare_exchange_weak(peak, now);) {
        }
      }
      ~Transfer() { --server->active_; }
    };
    // The provider lambda holds the Transfer, so active_ drops when httplib discards the provider.
    auto transfer = std::make_shared<Transfer>(this);
    res.set_content_provider(
        body.size(), "application/octet-stream",
        [this, &body, drop, transfer](size_t offset, size_t length, httplib::DataSink& sink) {
          size_t n = std::min<size_t>(length, 16 * 1024);
          // For example, with drop 20000 and 16384 bytes sent, n becomes 3616. The next call gets
          // n of 0 and returns false, which ends the connection.
          if (drop && transfer->sent + n > *drop) n = *drop - transfer->sent;
          if (n == 0) return false;
          if (auto rate = bytesPerSecond_.load()) {
            // For example, at 256 KiB/s a chunk starting at 128 KiB waits until 0.5 s after the
            // start.
            auto due = transfer->start + std::chrono::microseconds(transfer->sent * 1000000 / rate);
            std::this_thread::sleep_until(due);
          }
          if (!sink.write(body.data() + offset, n)) return false;
          transfer->sent += n;
          return true;
        });
  });
  server_->set_keep_alive_timeout(1);  // stop() waits for idle connections this long
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

PackageServer::~PackageServer() {
  server_->stop();
  thread_.join();
}

std::string PackageServer::add(const std::string& name, std::size_t size) {
  // The seed is the name's hash, so each name gets its own bytes, and the same name gives the same
  // bytes within a process.
  std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(name)));
  std::string body(size, '\0');
  for (char& c : body) c = static_cast<char>(random());
  files_[name] = std::move(body);
  return "http://127.0.0.1:" + std::to_string(port_) + "/pkg/" + name;
}

void PackageServer::dropNextAfter(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  dropAfter_ = bytes;
}

std::string PackageServer::lastRange() const {
  std::lock_guard lock(mutex_);
  return lastRange_;
}

}  // namespace qx::test
