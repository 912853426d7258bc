/*
 * Runs a shell command in a child process with an adjusted environment and reports whether it
 * succeeded. The current environment is copied with every variable named in the overrides left
 * out, the overrides are appended, and the result goes to posix_spawn with /bin/sh -c. The caller
 * blocks until the child ends.
 */
#include "hosts/linux/device/launch_command.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace qx::linux_host {

bool runCommand(const std::string& command, const EnvironmentVariables& variables) {
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const auto& [key, value] : variables) overridden = overridden || key == name;
    if (!overridden) entries.push_back(entry);
  }
  for (const auto& [key, value] : variables) entries.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string shell = "/bin/sh", flag = "-c", script = command;
  char* argv[] = {shell.data(), flag.data(), script.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, envp.data()) != 0) return false;
  int status = 0;
  // Retries when a signal interrupts the wait, so a handled signal does not count as failure.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qx::linux_host
