/*
 * Wraps a socket for the HTTP library, with a 16 KiB read buffer and poll-based waits that also
 * watch the wake descriptor. Each read and write first waits through await(), bounded by the
 * stream's timeout, so a stop or a silent peer ends the wait. awaitRequest() is the keep-alive
 * wait between requests and serves pipelined bytes already buffered before it polls.
 */
#include "connection_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qx::portal {
namespace {

constexpr size_t kReadBuffer = 16 * 1024;

using AddressOf = int (*)(int, sockaddr*, socklen_t*);

void addressOf(int sock, AddressOf query, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  // On failure ip and port keep the caller's values; a family other than IPv4 or IPv6 sets ip to
  // empty and leaves port as it was.
  if (query(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int sock, int wakeFd, std::chrono::milliseconds timeout)
    : sock_(sock), wakeFd_(wakeFd), timeout_(timeout), buffer_(kReadBuffer) {}

ConnectionStream::Ready ConnectionStream::await(short events,
                                                std::chrono::milliseconds limit) const {
  pollfd fds[2] = {{sock_, events, 0}, {wakeFd_, POLLIN, 0}};
  int n;
  do {
    // Retries after a signal with the full limit again, so one wait can take longer than the
    // limit.
    n = ::poll(fds, 2, static_cast<int>(limit.count()));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Ready::Stopping;
  // The socket is checked before the wake descriptor, so a socket that is ready is still served
  // while the server stops.
  if (fds[0].revents != 0) return Ready::Yes;  // errors and hang-ups surface in read or write
  return fds[1].revents != 0 ? Ready::Stopping : Ready::TimedOut;
}

bool ConnectionStream::awaitRequest(std::chrono::milliseconds idle) {
  if (bufferStart_ < bufferEnd_) return true;  // a pipelined request is already here
  // Checked before the socket: once stopping, an idle connection takes no new request.
  pollfd wake{wakeFd_, POLLIN, 0};
  // A zero timeout makes this an immediate check of the wake descriptor.
  if (::poll(&wake, 1, 0) != 0) return false;
  return await(POLLIN, idle) == Ready::Yes;
}

bool ConnectionStream::is_readable() const {
  return bufferStart_ < bufferEnd_ || await(POLLIN, timeout_) == Ready::Yes;
}

bool ConnectionStream::is_writable() const { return await(POLLOUT, timeout_) == Ready::Yes; }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  // Refills only when the buffer is empty, so one read returns at most what is buffered and the
  // library calls again for the rest.
  if (bufferStart_ == bufferEnd_) {
    if (!is_readable()) return -1;
    ssize_t n;
    do {
      n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
    } while (n < 0 && errno == EINTR);
    // 0 at end of stream and -1 on error pass straight to the caller, and the buffer is left
    // untouched.
    if (n <= 0) return n;
    bufferStart_ = 0;
    bufferEnd_ = static_cast<size_t>(n);
  }
  size_t n = std::min(size, bufferEnd_ - bufferStart_);
  std::memcpy(ptr, buffer_.data() + bufferStart_, n);
  bufferStart_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (!is_writable()) return -1;
  // Never blocks past the poll, so that a stop is noticed between partial writes (the library
  // writes the rest).
  ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  // A full send buffer or a signal is reported as 0 bytes written rather than as an error.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return n;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  addressOf(sock_, ::getpeername, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  addressOf(sock_, ::getsockname, ip, port);
}

}  // namespace qx::portal
