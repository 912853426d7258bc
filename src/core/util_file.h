#pragma once
// Paths of the client's data files. Thread-safe.

#include <filesystem>
#include <string_view>

class QXUtilFile {
 public:
  // The documents directory joined with the name, every leading "." of the name dropped. The
  // name is appended as a relative component even when it starts with "/", so no name can point
  // outside the documents directory through a leading "/" or "..".
  static std::filesystem::path dataPath(std::string_view name);
};
