#pragma once
// Starting an application of the virtual device: a shell command chosen by whoever runs the
// device (an emulator, a script, a test), told which application to start through its environment.

#include <string>
#include <utility>
#include <vector>

namespace qx::linux_host {

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

// Runs `/bin/sh -c command` with the process environment plus `variables` and waits for it;
// true when it exits with status 0.
bool runCommand(const std::string& command, const EnvironmentVariables& variables);

}  // namespace qx::linux_host
