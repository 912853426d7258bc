/*
 * Watches a netlink routing socket subscribed to link and IPv4/IPv6 address events, on a thread
 * that polls the socket together with an eventfd. The destructor writes to the eventfd and joins
 * the thread, so the thread and its callbacks end before the descriptors are closed. When the
 * socket or the eventfd cannot be made, no thread starts, and the destructor only closes what
 * exists.
 */
#include "hosts/linux/route_watch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace qx::linux_host {
namespace {

int openRouteSocket() {
  // The socket is non-blocking so that the drain loop in run() ends when the queue is empty
  // instead of waiting.
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return -1;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

RouteWatch::RouteWatch(std::function<void()> changed) : changed_(std::move(changed)) {
  socket_ = openRouteSocket();
  if (socket_ < 0) return;
  stop_ = ::eventfd(0, EFD_CLOEXEC);
  if (stop_ < 0) return;
  thread_ = std::thread([this] { run(); });
}

RouteWatch::~RouteWatch() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (stop_ >= 0) ::close(stop_);
  if (socket_ >= 0) ::close(socket_);
}

void RouteWatch::run() {
  for (;;) {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {stop_, POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, simply polls again.
    if (::poll(fds, 2, -1) < 0) continue;  // interrupted
    // The stop request is checked before any message is read, so a pending stop wins over pending
    // messages.
    if (fds[1].revents != 0) return;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    // The messages only say that something changed; the status is read afresh by the handler.
    char messages[8192];
    // Drains every queued message, so a burst of events gives a single changed_() call; recv
    // returns -1 once the queue is empty.
    while (::recv(socket_, messages, sizeof messages, 0) > 0) {
    }
    changed_();
  }
}

}  // namespace qx::linux_host
