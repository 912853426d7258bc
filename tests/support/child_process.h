#pragma once
// Runs a program to its end as a child process and collects what it wrote.

#include <map>
#include <string>
#include <vector>

namespace qx::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// The child inherits the environment with the given variables set (an empty value unsets one).
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {});

}  // namespace qx::test
