/*
 * Reads comma-separated lines and inserts each line with exactly five fields as a category record
 * through the DAO, logging each of those lines with its line number. split keeps empty pieces, so
 * the field count is exact: "a,,b,c,d" has five fields, and a line with four commas always passes
 * the count check.
 */
#include "data/txt_to_sqlite.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "data/cate_record_dao.h"
#include "platform/platform.h"

namespace {

// Splits at every separator and keeps empty pieces: text without a separator yields one piece, and
// empty text yields one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    // When no separator remains, the npos length makes substr take the rest of the text.
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Leading white space, an optional sign and the digits that follow; 0 when there are none.
std::int32_t leadingInteger(std::string_view field) {
  std::string text(field);
  // strtol stops at the first non-digit: " 42abc" gives 42, and "x" gives 0.
  return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

std::string joined(const std::vector<std::string_view>& fields) {
  std::string out;
  // Puts the commas back only between fields, so the logged line reads like the input line.
  for (size_t i = 0; i < fields.size(); ++i) (out += i ? "," : "") += fields[i];
  return out;
}

}  // namespace

int QXTxtToSQLite::importText(std::string_view text, QXCateRecordDao& dao) {
  int inserted = 0;
  int lineNumber = 0;
  // A trailing newline produces a final empty line; it has one field and is skipped.
  for (std::string_view line : split(text, '\n')) {
    ++lineNumber;
    auto fields = split(line, ',');
    // lineNumber has already advanced for skipped lines, so logged numbers match positions in the
    // text.
    if (fields.size() != 5) continue;
    QXAppCateRecord record{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                           std::string(fields[3]), leadingInteger(fields[4])};
    if (dao.insertWithRecord(record)) ++inserted;
    // Logged whether or not the insert succeeded.
    qx::logLine(std::to_string(lineNumber) + ":" + joined(fields));
  }
  return inserted;
}

void QXTxtToSQLite::txtToSQLite() {
  // The whole file is read into memory in binary mode before it is split into lines.
  std::ifstream in(qx::platform().bundleDir / "apps.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  importText(text.str(), QXCateRecordDao::sharedCateRecordDao());
  qx::logLine("TxtToSQL is OK !");
}
