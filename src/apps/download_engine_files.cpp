// What the download engine finds on disk: packages already whole after an interrupted run, and
// partial files to delete.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>

#include "apps/download_engine.h"

namespace fs = std::filesystem;

namespace {

// Zero on any error, so a missing file never matches a record, whose size is checked to be nonzero
// first.
std::uint64_t sizeOf(const fs::path& path) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

// Whether the path, resolved, lies below the directory.
bool isInside(const fs::path& path, const fs::path& directory) {
  // Both sides are resolved first, so ".." is followed: "/d/download/../x" lands outside.
  // Components then compare one by one, so "/d/downloads/x" fails at "downloads", and the
  // directory itself fails for having nothing past the root.
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return false;
  const fs::path root = fs::weakly_canonical(directory, error);
  if (error) return false;
  auto [rootEnd, pathAt] =
      std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
  return rootEnd == root.end() && pathAt != resolved.end();
}

}  // namespace

void QXDownloadEngine::setFinishedHandOff(HandOff handOff) { handOff_ = std::move(handOff); }

bool QXDownloadEngine::wholeOnDisk(QXDownloadRecord& record, const fs::path& downloadDir,
                                   const std::unordered_set<std::string>& gameDirectories) {
  const auto url = record.url.get();
  const auto gameID = record.gameID.get();
  const std::uint64_t size = record.contentLenth;
  if (!url || !gameID || size == 0) return false;
  std::string packageText = getSavePathIn(downloadDir, *url, *gameID);
  // The text up to the last "/" is the game's directory, looked up in the listing instead of on
  // disk; a record whose directory is not listed is not whole.
  if (!gameDirectories.contains(packageText.substr(0, packageText.rfind('/')))) return false;
  const fs::path package = std::move(packageText);
  const fs::path partial = tempPathOf(package.native());
  std::error_code error;
  // The final file counts when its size matches. Otherwise a partial file of exactly the expected
  // size is renamed into place, and any other size leaves both files untouched.
  if (sizeOf(package) != size) {
    if (sizeOf(partial) != size) return false;
    fs::rename(partial, package, error);
    if (error) return false;
  }
  record.downloadPath.set(package.string());
  record.tempPath.set(partial.string());
  record.tempLenth = size;
  return true;
}

void QXDownloadEngine::finishWholeFiles() {
  Records finished;
  const fs::path downloadDir = getDownloadDir();
  // One listing of the download directory spares a long queue two failed stats per game whose
  // directory is not there (it has neither file).
  std::unordered_set<std::string> gameDirectories;
  std::error_code error;
  // On error the set stays empty, and no record counts as whole.
  for (const auto& entry : fs::directory_iterator(downloadDir, error))
    gameDirectories.insert(entry.path().native());
  {
    std::lock_guard lock(list_.lock());
    // records() returns a copy, so finish() removing entries does not disturb the loop; finish()
    // takes the same recursive lock again.
    for (const auto& record : list_.records()) {
      if (record->isRequesting() || !wholeOnDisk(*record, downloadDir, gameDirectories)) continue;
      finish(record);
      finished.push_back(record);
    }
  }
  // Observers are told outside the lock, one main-queue task per finished record, in list order.
  for (const auto& record : finished)
    engineTaskQueue().foreground([this, record] {
      performDelegates(
          [&](QXDownloadDelegate& observer) { observer.fetchComplete(nullptr, record); });
    });
}

void QXDownloadEngine::removePartialFile(const QXDownloadRecord& record) {
  const auto partial = record.tempPath.get();
  if (!partial || !isInside(*partial, getDownloadDir())) return;
  std::error_code ignored;
  if (fs::is_regular_file(*partial, ignored)) fs::remove(*partial, ignored);
}
