#pragma once
// Runs a program as a child process and collects what it wrote.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qx::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally
  int signal = 0;     // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// A program started at once and waited for later. The child inherits the environment with the
// given variables set (an empty value unsets one).
class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {});
  ~ChildProcess();  // kills a child not waited for
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the end and reads the output; once.
  ProcessResult wait();

 private:
  TempDir dir_;
  pid_t pid_ = -1;
};

// Checks the condition every 10 ms until it holds or the bound passes; returns whether it held.
// Only for another process's state (a file it writes), which sends no event to wait on.
bool pollOtherProcess(const std::function<bool()>& condition, std::chrono::milliseconds bound);

// Runs the program to its end.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {});

}  // namespace qx::test
