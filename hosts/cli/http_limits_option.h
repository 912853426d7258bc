#pragma once
// KESTRIX_HTTP_LIMITS: the transfer facility's bounds for one run, as comma-separated
// name=value pairs (max-answer-bytes, low-speed-bytes, low-speed-seconds, header-seconds,
// connection-retries, retry-delay), for tests and unusual links; unset keeps the defaults.

#include "base/status.h"

namespace qx::cli {

// Applies the variable when set; an error names the first pair it cannot use (then nothing is
// applied).
Status applyHttpLimitsFromEnvironment();

}  // namespace qx::cli
