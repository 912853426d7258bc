#pragma once
// cpp-httplib's server with connection handling of the portal's own. The library's loop closes
// a connection whose request (its first one included) has not arrived within the keep-alive
// time-out, and its stop() then waits that long for idle connections. Here every connection
// waits up to the keep-alive time-out for each request, has a thread of its own, and is closed
// at once when the server stops unless it is answering a request; the listen backlog is wider
// than the library's 5.
//
// Routes and options are set before serving; serve() runs on one thread, stopServing() may be
// called from any thread, once serving or before.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>

namespace qx::portal {

class HttpServer : public httplib::Server {
 public:
  HttpServer();
  ~HttpServer() override;
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds to `port` (0 picks a free one); the bound port, or -1.
  int bindTo(const std::string& host, int port);
  // Serves until stopServing(); false when the listening socket failed.
  bool serve();
  // Closes the listening socket and every idle connection; requests being answered finish.
  void stopServing();
  bool stopping() const { return stopping_; }

 private:
  bool process_and_close_socket(socket_t sock) override;

  int wakeFd_;  // an eventfd, signalled once when stopping
  std::atomic<bool> stopping_{false};
};

}  // namespace qx::portal
