#pragma once
// The one place where the application core reaches subsystems that are built elsewhere: the
// launch, activation, resignation and memory-warning sequences, the global notifier's engine
// connection, the default User-Agent of the transfer facility and opening installed
// applications. The client layer (client/client_hooks.h) connects each hook to its subsystem;
// a hook left empty does nothing (its caller falls back as its comment says).
// Tests replace the hooks to watch the order of the calls.
//
// Threads: the hooks are set before the host starts its loop (or by a test before it acts) and
// only read afterwards.

#include <functional>
#include <string>
#include <string_view>

namespace qx {

struct LifecycleHooks {
  // Launch (main thread).
  std::function<void()> installCrashHandler;
  std::function<void()> unpackLocalPages;  // the first launch of each version
  std::function<void()> pushMainScreen;
  std::function<void()> checkVersion;  // runs on the shared background queue
  // Activation (shared background queue, after the full user agent exists).
  std::function<void()> startAppMgrCore;
  std::function<void(int kind)> postLog;  // 1 activation report, 2 crash report
  std::function<void()> updateAll;
  std::function<void()> startNetStateListener;
  // Resignation (main thread).
  std::function<void()> saveDownloadQueue;
  std::function<void()> saveAppSizes;
  std::function<void()> saveCaches;  // the validity caches' pending index writes
  std::function<void()> stopNetStateListener;
  std::function<void()> uploadStatistics;
  // Memory warning (low-priority global queue).
  std::function<void()> cleanOutTimeCache;
  std::function<void()> flushImageMemory;
  // Event records, from any thread.
  std::function<void(std::string_view record)> addLog;
  // The global notifier joins and leaves the download and install engines' observers.
  std::function<void()> attachGlobalNotifier;
  std::function<void()> detachGlobalNotifier;
  // The transfer facility's default User-Agent.
  std::function<void(const std::string& agent)> setDefaultUserAgent;
  // Installed applications: empty means none can be opened.
  std::function<bool(const std::string& identifier)> canOpenApp;
  std::function<bool(const std::string& identifier)> openApp;
  std::function<void(const std::string& identifier)> addPlayedApp;
};

// The hooks in force: empty until the client connects them.
LifecycleHooks& lifecycleHooks();

// Calls the hook when it is set.
template <class F, class... Args>
void callHook(const F& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

}  // namespace qx
