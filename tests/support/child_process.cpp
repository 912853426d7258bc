/*
 * Forks a child that runs a program with stdout and stderr sent to files in a per-object temporary
 * directory, and reads its exit and those files once waited for. The destructor kills and reaps a
 * child nobody waited for; wait() sets pid_ to -1, so the destructor then does nothing.
 * pollOtherProcess is a plain time-bounded poll.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "core/atomic_file.h"

namespace qx::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env) {
  auto outFile = dir_ / "out", errFile = dir_ / "err";
  pid_ = ::fork();
  // The parent returns here, and so does a failed fork with pid -1; only the child goes on.
  if (pid_ != 0) return;
  for (const auto& [name, value] : env)
    value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
  int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(out, 1);
  ::dup2(err, 2);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

ProcessResult ChildProcess::wait() {
  ProcessResult result;
  if (pid_ <= 0) return result;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = readFile(dir_ / "out").value_or("");
  result.err = readFile(dir_ / "err").value_or("");
  return result;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
  return ChildProcess(program, args, env).wait();
}

bool pollOtherProcess(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    // One last check at the deadline, so a condition that turned true during the final sleep still
    // counts.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace qx::test
