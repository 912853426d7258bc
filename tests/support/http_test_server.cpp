#include "support/http_test_server.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace qx::test {

std::string gzipText(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, text.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string HttpTestServer::Received::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

HttpTestServer::HttpTestServer() {
  server_.new_task_queue = [] { return new httplib::ThreadPool(24); };
  // Idle kept-alive connections hold the server's stop back for this long.
  server_.set_keep_alive_timeout(1);
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    {
      std::lock_guard lock(mutex_);
      received_.push_back({req.method, req.path, req.headers, req.body});
    }
    // The canned bodies answer ranges themselves, exactly as each test asks; the server's own
    // range handling is switched off (the request object is the server's, not const).
    const_cast<httplib::Request&>(req).ranges.clear();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("HttpTestServer: cannot bind a loopback port");
  // The socket listens from bind on, so clients may connect before the thread accepts.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only reaches a server whose loop is running: wait for it, or the destructor of a
  // server that was never used would join a loop that nothing stops.
  while (!server_.is_running()) std::this_thread::yield();
}

HttpTestServer::~HttpTestServer() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
  server_.stop();
  thread_.join();
}

std::string HttpTestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpTestServer::pause(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  stopping_.wait_for(lock, bound, [&] { return stopped_; });
}

void HttpTestServer::serve(const std::string& path, ServedBody body) {
  {
    std::lock_guard lock(mutex_);
    const bool known = bodies_.contains(path);
    bodies_[path] = std::move(body);
    // The handlers read the body at answer time; adding them again would race with requests.
    if (known) return;
  }
  auto handler = [this, path](const httplib::Request& req, httplib::Response& res) {
    answer(path, req, res);
  };
  server_.Get(path, handler);
  server_.Post(path, handler);
}

std::vector<HttpTestServer::Received> HttpTestServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<HttpTestServer::Received> HttpTestServer::received(const std::string& path) const {
  auto all = received();
  std::erase_if(all, [&](const Received& r) { return r.path != path; });
  return all;
}

void HttpTestServer::answer(const std::string& path, const httplib::Request& req,
                            httplib::Response& res) {
  ServedBody served;
  int answered;
  {
    std::lock_guard lock(mutex_);
    served = bodies_[path];
    answered = answered_[path]++;
  }
  if (answered < served.lateAnswers) pause(served.lateBy);

  std::string content = served.body;
  long from = 0;
  std::string range = req.get_header_value("Range");
  if (served.gzip) {
    content = gzipText(content);
    res.set_header("Content-Encoding", "gzip");
  } else if (served.honourRange && range.rfind("bytes=", 0) == 0) {
    from = std::stol(range.substr(6));
    if (from >= static_cast<long>(content.size())) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(content.size()));
      return;
    }
    res.status = 206;
    res.set_header("Content-Range",
                   served.contentRange.value_or("bytes " + std::to_string(from) + "-" +
                                                std::to_string(content.size() - 1) + "/" +
                                                std::to_string(content.size())));
    content = content.substr(static_cast<size_t>(from));
  }
  auto shared = std::make_shared<std::string>(std::move(content));
  // Where the body stops: dropped (the connection closes) or stalled (it waits for the end).
  long cut = served.dropAfter >= 0 ? served.dropAfter : served.stallAfter;
  if (answered >= served.stallingAnswers) cut = -1;
  size_t stop = cut >= 0 ? std::min(shared->size(), static_cast<size_t>(cut)) : shared->size();
  bool drop = served.dropAfter >= 0;
  res.set_content_provider(
      shared->size(), "application/octet-stream",
      [this, shared, stop, drop](size_t offset, size_t length, httplib::DataSink& sink) {
        size_t end = std::min(offset + length, stop);
        if (end > offset) return sink.write(shared->data() + offset, end - offset);
        if (stop == shared->size()) return true;
        if (!drop) pause(std::chrono::seconds(30));
        return false;
      });
}

}  // namespace qx::test
