#include "http_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "connection_pool.h"
#include "connection_stream.h"

namespace qx::portal {
namespace {

// Enough for a desktop client's web views and a download engine at once; more connections wait
// for a thread.
constexpr size_t kMaxConnectionThreads = 256;
constexpr time_t kKeepAliveSeconds = 5;
constexpr size_t kRequestsPerConnection = 1000;
constexpr std::chrono::seconds kPeerTimeout(5);  // one read or write waiting for the peer

}  // namespace

HttpServer::HttpServer() : wakeFd_(::eventfd(0, EFD_CLOEXEC)) {
  new_task_queue = [] { return new ConnectionPool(kMaxConnectionThreads); };
  // The library only announces these in its Keep-Alive header; the loop below applies them.
  set_keep_alive_timeout(kKeepAliveSeconds);
  set_keep_alive_max_count(kRequestsPerConnection);
}

HttpServer::~HttpServer() {
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

int HttpServer::bindTo(const std::string& host, int port) {
  int bound = port;
  if (port == 0) {
    bound = bind_to_any_port(host);
  } else if (!bind_to_port(host, port)) {
    bound = -1;
  }
  // Listening again only changes the backlog; the library's 5 refuses bursts of connections.
  if (bound > 0) ::listen(svr_sock_, SOMAXCONN);
  return bound;
}

bool HttpServer::serve() { return stopping_ || listen_after_bind() || stopping_; }

void HttpServer::stopServing() {
  if (stopping_.exchange(true)) return;
  std::uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof(one));
  stop();
}

bool HttpServer::process_and_close_socket(socket_t sock) {
  // An answer goes out in several writes (head, then body); with Nagle's algorithm the second
  // waits for the client's delayed acknowledgement, 40 ms per answer on a kept connection.
  int one = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  ConnectionStream stream(sock, wakeFd_, kPeerTimeout);
  const std::chrono::seconds idle(keep_alive_timeout_sec_);
  bool open = true;
  for (size_t served = 0; open && stream.awaitRequest(idle); ++served) {
    bool last = stopping_ || served + 1 >= keep_alive_max_count_;
    bool closedByClient = false;
    open = process_request(stream, last, closedByClient, nullptr) && !closedByClient && !last;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

}  // namespace qx::portal
