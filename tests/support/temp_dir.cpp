/*
 * Creates a uniquely named directory under the system temporary directory, throwing if that fails,
 * and deletes it with everything inside on destruction.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <stdexcept>

namespace qx::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qx::test
