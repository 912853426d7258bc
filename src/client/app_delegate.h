#pragma once
// The application's life cycle: what runs at launch, at each activation and resignation, and at
// a memory warning, in a fixed order on which the download queue, the statistics and the server
// synchronisation rely. The host creates one instance after it has installed the platform and
// called initializeSetting(), and calls these operations on the main queue. Every step that
// belongs to another subsystem goes through qx::lifecycleHooks().
//
// The activation block runs on the shared background queue and waits (on a condition variable,
// not a spin) until a full user agent exists; it holds that serial queue while it waits, so work
// queued behind it (the upgrade check of the launch) runs only after the wait ends.

#include <memory>
#include <mutex>
#include <optional>

class AppDelegate {
 public:
  AppDelegate();

  bool didFinishLaunchingWithOptions();
  void applicationDidBecomeActive();
  void applicationWillResignActive();
  void applicationDidReceiveMemoryWarning();
  void applicationDidEnterBackground() {}
  void applicationWillEnterForeground() {}
  void applicationWillTerminate() {}

  // Wall seconds of the last activation; absent until the first one. Never cleared.
  std::optional<double> foregroundDate() const;

 private:
  // Shared with the queued activation blocks, which may outlive a call.
  struct State {
    mutable std::mutex mutex;
    std::optional<double> foregroundDate;  // guarded by mutex
  };
  std::shared_ptr<State> state_;
};
