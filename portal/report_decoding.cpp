/*
 * Turns the client's uploads into inbox records: statistics bodies are m9-decoded with the local
 * key, inflated and split into record lines, and activation fields are Base64-decoded, inflated
 * and split into key=value device fields. A decode failure still returns a record, with error set
 * and its other fields empty, so callers can store it either way.
 */
#include "report_decoding.h"

#include <algorithm>
#include <charconv>

#include "base/util_coding.h"
#include "gzip_inflate.h"
#include "net/util_m9.h"

namespace qx::portal {
namespace {

std::optional<std::int64_t> count(std::string_view text) {
  std::int64_t n = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Rejects empty text, non-digit characters and trailing characters, e.g. "12x" and "" give no
  // count; values beyond the int64 range fail with from_chars' range error.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return n;
}

Map deviceFields(const std::string& info) {
  Map fields;
  size_t start = 0;
  while (start < info.size()) {
    // Empty items and items without '=' are dropped, e.g. "a=1&&b" yields only a.
    size_t end = std::min(info.find('&', start), info.size());
    std::string item = info.substr(start, end - start);
    auto eq = item.find('=');
    if (eq != std::string::npos) fields.set(item.substr(0, eq), item.substr(eq + 1));
    start = end + 1;
  }
  return fields;
}

}  // namespace

StatisticsUpload parseRecordLines(const std::string& text) {
  StatisticsUpload upload;
  upload.text = text;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    // E.g. "x=" has an empty count and is kept as "x=" with count 0; only the last bad line's text
    // remains in error, and an empty line between records is also reported.
    auto eq = line.rfind('=');
    auto n = eq == std::string::npos ? std::nullopt : count(std::string_view(line).substr(eq + 1));
    if (n) {
      upload.counts.emplace_back(line.substr(0, eq), *n);
    } else {
      upload.counts.emplace_back(line, 0);
      upload.error = "a line without a count: " + line;
    }
    start = end + 1;
  }
  return upload;
}

StatisticsUpload decodeStatistics(const std::string& body) {
  auto plain = QXUtilM9::M9DecodeLocal(Bytes(body.begin(), body.end()));
  if (!plain) return StatisticsUpload{{}, {}, "the body is not an m9 envelope of the request key"};
  auto text = inflateGzip(std::string(plain->begin(), plain->end()));
  if (!text) return StatisticsUpload{{}, {}, "the enveloped data is not gzip-compressed"};
  return parseRecordLines(*text);
}

Activation decodeActivation(const std::string& field) {
  std::string base64 = field;
  std::replace(base64.begin(), base64.end(), ' ', '+');
  Bytes compressed = QXUtilCoding::base64Decode(base64);
  auto info = inflateGzip(std::string(compressed.begin(), compressed.end()));
  if (!info) return Activation{{}, {}, "the data field is not Base64 of gzip-compressed text"};
  return Activation{*info, deviceFields(*info), {}};
}

}  // namespace qx::portal
