#pragma once
// Device helpers that need no platform service. Thread-safe.

#include <string>

class QXUtilDevice {
 public:
  // A random (version 4) UUID: 36 upper-case characters with hyphens.
  static std::string createUUID();
};
