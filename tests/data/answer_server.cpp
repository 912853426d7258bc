#include "data/answer_server.h"

#include <chrono>

#include "portal/gzip_inflate.h"

namespace qx::test {

AnswerServer::AnswerServer(const std::string& path) {
  server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
  server_.Post(path, [this](const httplib::Request& req, httplib::Response& res) {
    const bool compressed = req.get_header_value("Content-Encoding") == "gzip";
    std::lock_guard lock(mutex_);
    // Some builds of the server library inflate the body themselves.
    const bool gzipped = portal::looksGzipped(req.body);
    bodies_.push_back(gzipped ? portal::inflateGzip(req.body).value_or("") : req.body);
    allCompressed_ = allCompressed_ && compressed;
    res.set_content(answer_, "application/json");
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only ends a server that is already running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
}

AnswerServer::~AnswerServer() {
  server_.stop();
  thread_.join();
}

void AnswerServer::setAnswer(std::string answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::vector<std::string> AnswerServer::bodies() const {
  std::lock_guard lock(mutex_);
  return bodies_;
}

bool AnswerServer::allCompressed() const {
  std::lock_guard lock(mutex_);
  return allCompressed_;
}

}  // namespace qx::test
