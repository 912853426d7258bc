#pragma once
// The base of the engines that report (download, install, registry, update): one delegate, the
// observer list and the shared engine task queue.
//
// Observers are typed: each engine has its own observer interface whose operations do nothing by
// default. Every interface derives from qx::EngineObserver, so one object can observe several
// engines and the app manager core can register it by engine type bits.
//
// Threads: register, remove and notify may come from any thread; the list is guarded by its own
// lock and each notification walks a copy, so an observer may register or remove observers from
// inside a callback. The delegate is set once, before the engine reports anything.

#include <memory>
#include <mutex>

#include "base/observer_list.h"
#include "core/task_queue.h"

namespace qx {

class EngineObserver {
 public:
  virtual ~EngineObserver() = default;
};

// The serial queue "com.zanbo.engineTaskQueue" shared by every engine; created on first use.
QXTaskQueue& engineTaskQueue();

}  // namespace qx

template <class Observer>
class QXEngineBase {
 public:
  static QXTaskQueue& engineTaskQueue() { return qx::engineTaskQueue(); }

  // Held without ownership: the engine neither keeps its delegate alive nor clears it.
  Observer* delegate() const {
    std::lock_guard lock(observersMutex_);
    return delegate_;
  }
  void setDelegate(Observer* delegate) {
    std::lock_guard lock(observersMutex_);
    delegate_ = delegate;
  }

  // False for an absent observer or one already registered.
  bool registerDelegate(std::shared_ptr<Observer> observer) {
    std::lock_guard lock(observersMutex_);
    return observers_.add(std::move(observer));
  }
  void removeDelegate(const Observer* observer) {
    std::lock_guard lock(observersMutex_);
    observers_.remove(observer);
  }
  bool hasDelegate(const Observer* observer) const {
    std::lock_guard lock(observersMutex_);
    return observers_.contains(observer);
  }

  // Calls f on every registered observer in registration order, then on the delegate. Runs on
  // the caller's thread.
  template <class F>
  void performDelegates(F&& f) const {
    qx::ObserverList<Observer> observers;
    Observer* delegate;
    {
      std::lock_guard lock(observersMutex_);
      observers = observers_;
      delegate = delegate_;
    }
    observers.notify(f);
    if (delegate) f(*delegate);
  }

 protected:
  QXEngineBase() = default;
  ~QXEngineBase() = default;

 private:
  mutable std::mutex observersMutex_;
  qx::ObserverList<Observer> observers_;
  Observer* delegate_ = nullptr;
};
