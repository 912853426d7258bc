#pragma once
// The stored size of one installed application.

#include <cstdint>
#include <string>

struct QXAppFileSize {
  std::string identifier;
  std::uint64_t appSize = 0;
  std::string versionString;
};
