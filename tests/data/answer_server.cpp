#include "data/answer_server.h"

#include <zlib.h>

#include <chrono>

namespace qx::test {
namespace {

std::string gunzip(const std::string& in) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return {};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream.avail_in = static_cast<uInt>(in.size());
  std::string out;
  char buffer[4096];
  int rc = Z_OK;
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    rc = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace

AnswerServer::AnswerServer(const std::string& path) {
  server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
  server_.Post(path, [this](const httplib::Request& req, httplib::Response& res) {
    const bool compressed = req.get_header_value("Content-Encoding") == "gzip";
    std::lock_guard lock(mutex_);
    // Some builds of the server library inflate the body themselves.
    const bool gzipped = req.body.size() > 2 && req.body[0] == '\x1f' && req.body[1] == '\x8b';
    bodies_.push_back(gzipped ? gunzip(req.body) : req.body);
    allCompressed_ = allCompressed_ && compressed;
    res.set_content(answer_, "application/json");
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only ends a server that is already running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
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
