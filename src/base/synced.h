#pragma once
// A value read and written from several threads under its own small lock. For strings and other
// values that std::atomic cannot hold; get() returns a copy, so no reference escapes the lock.

#include <mutex>
#include <utility>

namespace qx {

template <class T>
class Synced {
 public:
  Synced() = default;
  explicit Synced(T value) : value_(std::move(value)) {}
  Synced(const Synced&) = delete;
  Synced& operator=(const Synced&) = delete;

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  // Calls f with the value under the lock and returns what f returns, for a look that needs no
  // copy; f must not keep a reference to the value.
  template <class F>
  auto with(F&& f) const {
    std::lock_guard lock(mutex_);
    return f(value_);
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace qx
