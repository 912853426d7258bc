#pragma once
// The download queue as a command finds it: the core's start reads the queue file on the engine
// task queue, so a command waits for that read instead of parsing the file a second time. It
// reads the file itself only when the start did not (an activation that did not settle).

#include "core/run_loop.h"

namespace qx::cli {

// Main thread.
void loadDownloadQueue(RunLoop& loop);

}  // namespace qx::cli
