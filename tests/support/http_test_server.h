#pragma once
// A cpp-httplib server on an ephemeral loopback port for the transfer facility's tests, with
// canned bodies that can misbehave: honour or ignore ranges, send a wrong Content-Range, answer
// gzip-compressed, drop the connection part-way, or answer too late.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qx::test {

struct ServedBody {
  std::string body;
  bool honourRange = true;                  // 206 for "bytes=N-", 416 "bytes */size" past the end
  std::optional<std::string> contentRange;  // sent with 206 instead of the right value
  bool gzip = false;                        // the body goes out gzip-compressed (ranges ignored)
  long dropAfter = -1;                      // close the connection after this many body bytes
  long stallAfter = -1;        // after this many body bytes, wait until the server stops
  int stallingAnswers = 1000;  // only the first answers drop or stall
  int lateAnswers = 0;         // the first requests wait `lateBy` before answering
  std::chrono::milliseconds lateBy{0};
};

class HttpTestServer {
 public:
  struct Received {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
    std::string header(const std::string& name) const;
  };

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::string url(const std::string& path) const;
  // Adds handlers of one's own (registered before the canned ones take the path).
  httplib::Server& server() { return server_; }
  // Serves the body at path for GET and POST; serving the path again replaces the body.
  void serve(const std::string& path, ServedBody body);
  // Every request received, in order of arrival (recorded before the handler runs).
  std::vector<Received> received() const;
  std::vector<Received> received(const std::string& path) const;
  // Waits, up to the bound, in a handler; returns early when the server stops.
  void pause(std::chrono::milliseconds bound);

 private:
  void answer(const std::string& path, const httplib::Request& req, httplib::Response& res);

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  std::map<std::string, ServedBody> bodies_;
  std::map<std::string, int> answered_;
  std::vector<Received> received_;
};

// gzip of the text, for expectations.
std::string gzipText(const std::string& text);

}  // namespace qx::test
