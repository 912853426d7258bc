#pragma once
// Notices changes between Wi-Fi, the mobile network and no network, and records how long each
// period lasted as a "network" statistics record (at each change and at stop()).
//
// Created at the first start() and then kept. It hears the platform's reachability changes, also
// after stop(), and checks the network on the shared background queue; it does not poll, so an
// idle client is not woken for it. mutex_ guards the two fields (written on the background queue
// and by start()).

#include <mutex>
#include <optional>

#include "platform/reachability.h"

class QXNetStateListener final {
 public:
  // Creates the listener the first time; every call restarts the period at the current status
  // and listens to the current platform's reachability.
  static QXNetStateListener& start();
  // Records the current period; the listener keeps running.
  static void stop();
  // The listener, or none before the first start().
  static QXNetStateListener* sharedListener() { return instance(); }

  // Background queue: records and restarts the period when the status changed.
  void checkNetState();
  qx::NetworkStatus curNetState() const;

 private:
  QXNetStateListener() = default;
  static QXNetStateListener*& instance();
  void restart();
  void record();  // mutex_ held

  mutable std::mutex mutex_;
  qx::NetworkStatus curNetState_ = qx::NetworkStatus::NotReachable;  // guarded by mutex_
  std::optional<double> dateBegin_;  // wall seconds; guarded by mutex_
};
