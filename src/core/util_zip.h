#pragma once
// Unpacking zip archives (page templates) into a directory, overwriting existing files.
// Thread-safe (no shared state).
//
// Every entry is checked before anything is written: an entry with an absolute name, a ".."
// component, a backslash, a symbolic-link type, or a path that would pass through a symbolic link
// already inside the directory refuses the whole archive, and then nothing is touched. Each file is
// written to "<name>.part" beside its place and renamed over it.

#include <filesystem>

#include "base/status.h"

class QXUtilZip {
 public:
  static qx::Status unzipFile(const std::filesystem::path& archive,
                              const std::filesystem::path& directory);
};
