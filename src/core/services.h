#pragma once
// The client's shared objects (engines, queues, stores, notifiers) belong to one Services: the
// host creates it before the client starts and destroys it when the client ends, and every
// `sharedInstance` accessor finds its object there. A test that creates its own Services starts
// from fresh objects, so cases do not leak state into each other within one process.

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qx {

class Services {
 public:
  // Becomes the current Services until it is destroyed.
  Services();
  // Lets due background work end, then destroys the objects, the last created first, so each
  // outlives whatever was built on it.
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // The object of type T, made by `make` (returning a T* or a shared_ptr<T>) on first use. It is
  // called in the accessor, so private constructors stay private. `make` may use other shared
  // objects; the same type asked again while it is being made waits, like a function-local static.
  template <class T, class Make>
  std::shared_ptr<T> shared(Make make) {
    return std::static_pointer_cast<T>(
        find(typeid(T), [&make]() -> std::shared_ptr<void> { return std::shared_ptr<T>(make()); }));
  }

 private:
  struct Entry;
  std::shared_ptr<void> find(std::type_index type,
                             const std::function<std::shared_ptr<void>()>& make);

  std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<Entry>> entries_;
  std::vector<std::shared_ptr<Entry>> made_;  // in the order they were finished
};

// The current Services: the one created last and not yet destroyed. A process that never created
// one gets one that lives until it exits.
Services& services();

}  // namespace qx
