#include "core/damaged_file.h"

#include <chrono>
#include <ctime>
#include <string>
#include <system_error>

#include "base/log.h"

namespace qx {
namespace {

std::string utcStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  // gmtime_r keeps the stamp independent of the local time zone; the 16-character result fits the
  // 32-byte buffer.
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// A name beside the file that nothing holds yet; two damaged files within a second get a number.
std::filesystem::path freeName(const std::filesystem::path& file) {
  const std::string base = file.string() + ".damaged-" + utcStamp();
  std::filesystem::path candidate = base;
  std::error_code ec;
  // Numbering starts at 2, so the first clash gets "-2".
  for (int n = 2; std::filesystem::exists(candidate, ec); ++n)
    candidate = base + "-" + std::to_string(n);
  return candidate;
}

}  // namespace

std::optional<std::filesystem::path> setAsideDamagedFile(const std::filesystem::path& file,
                                                         std::string_view reason,
                                                         std::string_view consequence) {
  const std::filesystem::path aside = freeName(file);
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing.
  std::filesystem::rename(file, aside, ec);
  // Readers often name the file in their reason already.
  const std::string named = file.string() + ": ";
  // For file "/a/x" and reason "/a/x: bad header", the message says only "bad header".
  if (reason.starts_with(named)) reason.remove_prefix(named.size());
  const std::string what = file.string() + " cannot be read (" + std::string(reason) + "); ";
  if (ec) {
    warnUser(what + "it could not be set aside (" + ec.message() + ") and is left as it is; " +
             std::string(consequence));
    return std::nullopt;
  }
  warnUser(what + "set aside as " + aside.filename().string() + "; " + std::string(consequence));
  return aside;
}

}  // namespace qx
