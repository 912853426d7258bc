/*
 * Builds server URLs that carry the client's parameters, and file URLs for the local HTML
 * templates in the data directory "html". The template version comes from that directory's
 * "version" file. It is held once per Services under a mutex: it is read lazily on first use and
 * read again by reloadLocalPageVersion.
 */
#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

#include "base/string_extension.h"
#include "core/atomic_file.h"
#include "core/services.h"
#include "core/util_file.h"
#include "net/zanbo_util.h"

namespace {

// Strips leading and trailing whitespace; a string of only spaces becomes "".
std::string trimmed(std::string text) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
  text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
  return text;
}

// A file URL of an absolute path, each component percent-encoded.
std::string fileUrl(const std::filesystem::path& path) {
  std::string url = "file://";
  for (const auto& part : path.relative_path()) url += "/" + qx::URLEncoding(part.string());
  return url;
}

std::filesystem::path localPageDir() { return QXUtilFile::dataPath("html"); }

std::string withoutLeadingDots(const std::string& name) {
  // find_first_not_of returns npos for "" or "...", and the min clamps it to the size so the
  // result is "". For "..a.html" the result is "a.html".
  return name.substr(std::min(name.find_first_not_of('.'), name.size()));
}

}  // namespace

std::string QXZanboUtil::getUrlStr(const std::string& url, const std::string& extra) {
  std::string result =
      qx::urlByAppendingKeyValues(url, {{"platform", "ios"},
                                        {"version", getAppVersion()},
                                        {"uuid", getUUID()},
                                        {"ch", getChannelId()},
                                        {"template_version", getLocalPageVersion()}});
  // extra is appended as given, after a single "&".
  return extra.empty() ? result : result + "&" + extra;
}

std::string QXZanboUtil::getLocalPageDir() { return localPageDir().string(); }
std::string QXZanboUtil::getLocalPageGuideDir() {
  return (localPageDir() / "tiro_guide_images/picture").string();
}
std::string QXZanboUtil::getLocalPageGuideIconDir() {
  return (localPageDir() / "tiro_guide_images/icon").string();
}

bool QXZanboUtil::isLocalPageGuideDirExist() {
  std::error_code ec;
  // The error_code overload turns a failed check into false instead of an exception.
  return std::filesystem::exists(getLocalPageGuideDir(), ec);
}

std::string QXZanboUtil::getLocalPage(const std::string& fileName) {
  return fileUrl(localPageDir() / withoutLeadingDots(fileName));
}

std::string QXZanboUtil::getLocalPageWithGameID(const std::string& gameId,
                                                const std::string& fileName) {
  return qx::urlByAppendingKeyValues(getLocalPage(fileName), {{"gid", gameId}});
}

std::string QXZanboUtil::getLocalPageSearch(const std::string& keyword) {
  return qx::urlByAppendingKeyValues(getLocalPage("srhout.html"), {{"kwds", keyword}});
}

namespace {

// The template version held for the life of the client (its Services), re-read when templates
// are unpacked.
struct HeldPageVersion {
  std::mutex mutex;
  std::optional<std::string> version;  // guarded by mutex
};

HeldPageVersion& heldPageVersion() {
  // The factory runs only when the Services holds no instance yet.
  return *qx::services().shared<HeldPageVersion>([] { return new HeldPageVersion(); });
}

std::string readPageVersion() {
  // A missing file reads as "", and that empty version stays held until a reload.
  return trimmed(qx::readFile(localPageDir() / "version").value_or(""));
}

}  // namespace

std::string QXZanboUtil::getLocalPageVersion() {
  auto& held = heldPageVersion();
  std::lock_guard lock(held.mutex);
  // The first read happens under the lock, so concurrent first callers read the file once.
  if (!held.version) held.version = readPageVersion();
  return *held.version;
}

void QXZanboUtil::reloadLocalPageVersion() {
  auto& held = heldPageVersion();
  std::lock_guard lock(held.mutex);
  // Overwrites the held value whether or not one was read before.
  held.version = readPageVersion();
}
