#pragma once
// Commands run on threads of their own while the main thread drives the main queue, so a command
// that waits for the core does not run the queue itself: it sleeps until the core has done
// something that may have changed its condition (core/run_loop.h, waitOutsideLoop).

#include <chrono>
#include <functional>

namespace qx::cli {

// Returns once the condition holds (true) or the time-out passed (false). Any thread but the
// main queue's.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Returns once everything posted so far to the main queue, then to the engine task queue, has
// run: the observers have heard what happened and the queue file is written.
void drainQueues();

}  // namespace qx::cli
