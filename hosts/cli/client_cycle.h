#pragma once
// The life cycle around one command: starting the client is a launch and an activation; the
// command runs once the activation work it depends on (reports, synchronisation) has settled, and
// leaving is a resignation whose statistics upload is waited for. Each wait has a bound, so an
// unreachable or stalled portal delays a command but never blocks it. Main thread.

#include <chrono>

#include "hosts/cli/client_start.h"

namespace qx::cli {

inline constexpr std::chrono::seconds kSettleBound{20};
inline constexpr std::chrono::seconds kUploadBound{10};

// Activates the client and runs its loop until the activation block has run and the reports and
// synchronisation requests it started have ended, or the bound passes. False on time-out.
bool activateAndSettle(StartedClient& client, std::chrono::milliseconds bound = kSettleBound);
// Resigns and runs the loop until the statistics upload has ended, or the bound passes.
bool resignAndFlush(StartedClient& client, std::chrono::milliseconds bound = kUploadBound);

}  // namespace qx::cli
