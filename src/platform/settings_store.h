#pragma once
// The per-user settings store: a persistent key/value store of booleans, strings and numbers.
// Writes are durable once set() returns and never leave a half-written store behind.

#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"

namespace qx {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Thread-safe. Sees writes made by another process since the last read.
  virtual Value get(std::string_view key) const = 0;
  virtual void set(std::string_view key, Value value) = 0;
  virtual void remove(std::string_view key) = 0;

  bool getBool(std::string_view key, bool fallback = false) const {
    return get(key).asBool(fallback);
  }
  std::string getString(std::string_view key) const { return get(key).asString(); }
};

}  // namespace qx
