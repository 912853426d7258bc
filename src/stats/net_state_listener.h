#pragma once
// Notices changes between Wi-Fi, the mobile network and no network, and records how long each
// period lasted as a "network" statistics record (at each change and at stop()).
//
// Created at the first start() and then kept; it hears every 0.1-second tick on the main queue,
// also after stop(), and checks the network on the shared background queue. mutex_ guards the two
// fields (written on the background queue and by start()).

#include <mutex>
#include <optional>

#include "core/ticker.h"
#include "platform/reachability.h"

class QXNetStateListener final : public qx::TickObserver {
 public:
  // Creates the listener the first time; every call restarts the period at the current status.
  static QXNetStateListener& start();
  // Records the current period; the listener keeps running.
  static void stop();
  // The listener, or none before the first start().
  static QXNetStateListener* sharedListener() { return instance(); }

  // Background queue: records and restarts the period when the status changed.
  void checkNetState();
  qx::NetworkStatus curNetState() const;
  // Main queue, every firing: queues checkNetState on the shared background queue.
  void handleTick(double elapsedSeconds) override;

 private:
  QXNetStateListener() = default;
  static QXNetStateListener*& instance();
  void restart();
  void record();  // mutex_ held

  mutable std::mutex mutex_;
  qx::NetworkStatus curNetState_ = qx::NetworkStatus::NotReachable;  // guarded by mutex_
  std::optional<double> dateBegin_;  // wall seconds; guarded by mutex_
};
