#pragma once
// The observer convention: an ordered list without duplicates, holding its members strongly.
// Observer interfaces give every operation an empty default body, so an observer implements only
// what it needs and the others are skipped. Not locked: registering, removing and notifying on
// one subject must not overlap (callers say which queue serialises them).

#include <algorithm>
#include <memory>
#include <vector>

namespace qx {

template <class Observer>
class ObserverList {
 public:
  // False for an absent observer or one already registered.
  bool add(std::shared_ptr<Observer> observer) {
    if (!observer || contains(observer.get())) return false;
    observers_.push_back(std::move(observer));
    return true;
  }
  void remove(const Observer* observer) {
    std::erase_if(observers_, [observer](const auto& o) { return o.get() == observer; });
  }
  bool contains(const Observer* observer) const {
    return std::any_of(observers_.begin(), observers_.end(),
                       [observer](const auto& o) { return o.get() == observer; });
  }
  bool empty() const { return observers_.empty(); }
  size_t size() const { return observers_.size(); }

  // Calls f on each observer in registration order. A copy is walked, so an observer may
  // remove itself from inside its callback.
  template <class F>
  void notify(F&& f) const {
    auto snapshot = observers_;
    for (const auto& observer : snapshot) f(*observer);
  }

 private:
  std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace qx
