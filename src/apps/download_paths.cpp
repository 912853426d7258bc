// Where the download engine keeps its files.
#include <cctype>
#include <string_view>

#include "apps/download_engine.h"
#include "core/util_file.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The last path component of the URL (query and fragment ignored, escapes decoded), without
// leading dots and with no separator left inside, so it always names a file in one directory.
std::string fileNameOf(std::string_view url) {
  size_t scheme = url.find("://");
  size_t pathStart = scheme == std::string_view::npos ? 0 : url.find('/', scheme + 3);
  std::string_view path = pathStart == std::string_view::npos ? "" : url.substr(pathStart);
  path = path.substr(0, path.find_first_of("?#"));
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string name = percentDecode(path.substr(path.rfind('/') + 1));
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  name.erase(0, name.find_first_not_of('.'));
  return name.empty() ? "package" : name;
}

// Escapes everything but letters, digits, "-", "_" and inner dots, so distinct gameIDs give
// distinct directory names and none of them can climb out of the download directory.
std::string directoryNameOf(std::string_view gameID) {
  static const char* kHex = "0123456789ABCDEF";
  if (gameID.empty()) return "%";
  std::string out;
  for (size_t i = 0; i < gameID.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(gameID[i]);
    bool plain = std::isalnum(c) || c == '-' || c == '_' || (c == '.' && i > 0);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::filesystem::path QXDownloadEngine::getDownloadDir() {
  return QXUtilFile::dataPath("download");
}

// Made as one text and parsed into a path once: each "/" of a path parses all of it again.
std::string QXDownloadEngine::getSavePathIn(const std::filesystem::path& downloadDir,
                                            const std::string& url, const std::string& gameID) {
  std::string path = downloadDir.native();
  path += '/';
  path += directoryNameOf(gameID);
  path += '/';
  path += fileNameOf(url);
  return path;
}

std::string QXDownloadEngine::tempPathOf(std::string savePath) { return savePath + ".tmp"; }

std::filesystem::path QXDownloadEngine::getSavePath(const std::string& url,
                                                    const std::string& gameID) {
  return getSavePathIn(getDownloadDir(), url, gameID);
}

std::filesystem::path QXDownloadEngine::getTempPath(const std::string& url,
                                                    const std::string& gameID) {
  return tempPathOf(getSavePathIn(getDownloadDir(), url, gameID));
}

void QXDownloadEngine::creatDir() {
  std::error_code ignored;
  std::filesystem::create_directories(getDownloadDir(), ignored);
}

void QXDownloadEngine::creatDirWithPath(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
}

std::filesystem::path QXDownloadEngine::getDownloadingCfgPath() {
  return QXUtilFile::dataPath("downloading.cfg");
}
