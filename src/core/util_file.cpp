/*
 * Maps a data-file name to a path in the documents directory, stripping its leading dots and then
 * its leading slashes.
 */
#include "core/util_file.h"

#include "core/sandbox.h"

std::filesystem::path QXUtilFile::dataPath(std::string_view name) {
  name.remove_prefix(std::min(name.find_first_not_of('.'), name.size()));
  name.remove_prefix(std::min(name.find_first_not_of('/'), name.size()));
  return QXSandbox::docPath() / name;
}
