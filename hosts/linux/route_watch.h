#pragma once
// Hears the kernel's routing messages (network links and addresses coming, going or changing)
// on a thread of its own and calls changed() after each batch of them. Where the kernel's routing
// socket cannot be opened (a restricted sandbox) it hears nothing, quietly.

#include <functional>
#include <thread>

namespace qx::linux_host {

class RouteWatch {
 public:
  explicit RouteWatch(std::function<void()> changed);
  // Returns once the thread has ended; changed() is not called afterwards.
  ~RouteWatch();
  RouteWatch(const RouteWatch&) = delete;
  RouteWatch& operator=(const RouteWatch&) = delete;

 private:
  void run();

  std::function<void()> changed_;
  int socket_ = -1;
  int stop_ = -1;  // an eventfd that ends the thread
  std::thread thread_;
};

}  // namespace qx::linux_host
