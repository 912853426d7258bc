#pragma once
// One accepted connection as the HTTP library's stream: buffered reads, and waits for the peer
// that also watch a wake-up descriptor, so that a stopping server is not held up by a client
// that neither sends nor reads. Used by one request thread at a time.

#include <httplib.h>

#include <chrono>
#include <vector>

namespace qx::portal {

class ConnectionStream : public httplib::Stream {
 public:
  // `wakeFd` becomes readable when the server stops; `timeout` bounds each wait for the peer.
  ConnectionStream(int sock, int wakeFd, std::chrono::milliseconds timeout);

  // Waits up to `idle` for the next request; false when the connection is idle that long, the
  // peer is gone or the server stops first.
  bool awaitRequest(std::chrono::milliseconds idle);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  int socket() const override { return sock_; }

 private:
  enum class Ready { Yes, TimedOut, Stopping };
  // Waits for `events` on the socket; a stop ends the wait only while the socket is not ready.
  Ready await(short events, std::chrono::milliseconds limit) const;

  int sock_;
  int wakeFd_;
  std::chrono::milliseconds timeout_;
  std::vector<char> buffer_;
  size_t bufferStart_ = 0;
  size_t bufferEnd_ = 0;
};

}  // namespace qx::portal
