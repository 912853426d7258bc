#pragma once
// A loopback stand-in for one POST path of the portal: answers every request with the text it was
// given and keeps the JSON bodies it received (inflated when they came gzip-compressed).

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qx::test {

class AnswerServer {
 public:
  explicit AnswerServer(const std::string& path);
  ~AnswerServer();

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void setAnswer(std::string answer);
  std::vector<std::string> bodies() const;  // the request bodies, in arrival order
  bool allCompressed() const;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;  // guards the fields below
  std::string answer_ = "{}";
  std::vector<std::string> bodies_;
  bool allCompressed_ = true;
};

}  // namespace qx::test
