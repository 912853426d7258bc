#pragma once
// Pause and cancel across processes. A kestrix process that runs downloads in the foreground
// announces itself in Documents/download/.foreground (its pid); another kestrix process of the
// same home asks it to stop a game by appending "pause GAMEID" or "cancel GAMEID" to
// Documents/download/.requests and sending it SIGUSR1. One foreground process per home.

#include <string>
#include <vector>

namespace qx::cli {

struct ControlRequest {
  std::string verb;  // "pause" or "cancel"
  std::string gameID;
};

// Held by the foreground process while it follows its downloads; main thread.
class ForegroundControl {
 public:
  ForegroundControl();   // installs the SIGUSR1 handler, then writes the pid file
  ~ForegroundControl();  // removes the pid file while it is still ours; SIGUSR1 is ignored after
  ForegroundControl(const ForegroundControl&) = delete;
  ForegroundControl& operator=(const ForegroundControl&) = delete;

  // The requests that arrived since the last call.
  std::vector<ControlRequest> take();
};

// Hands the request to the running foreground process; false when none runs. Returns its pid.
int sendToForeground(const ControlRequest& request);

}  // namespace qx::cli
