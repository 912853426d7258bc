#pragma once
// The commands an owner runs for itself and for its faces, counted so that the owner leaves only
// when none runs, and closes its door atomically with that decision: a face that arrives after
// it is refused before its command started, and claims the home again. Thread-safe.

#include <mutex>

namespace qx::cli {

class OwnerSessions {
 public:
  // False once closed: the caller drops the face without running its command.
  bool begin();
  void end();
  // Closes when no command runs; whether it is (now) closed.
  bool closeIfIdle();

 private:
  std::mutex mutex_;
  int running_ = 0;      // guarded by mutex_
  bool closed_ = false;  // guarded by mutex_
};

}  // namespace qx::cli
