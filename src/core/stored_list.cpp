/*
 * Reads and writes property-list files through readFile(), readPropertyListBytes() and
 * writeFileAtomically(), and layers version-filtered record lists on top of the single-value
 * calls.
 */
#include "core/stored_list.h"

#include "core/atomic_file.h"
#include "core/property_list.h"

namespace qx {

Result<Value> readStoredValue(const std::filesystem::path& path) {
  std::error_code ec;
  // An existence check that itself fails counts as a missing file, giving a null value rather than
  // an error.
  if (!std::filesystem::exists(path, ec)) return Value();
  auto bytes = readFile(path);
  if (!bytes) return Status::error("cannot read " + path.string());
  auto value = readPropertyListBytes(*bytes);
  if (!value) return Status::error(path.string() + ": " + value.status().message());
  return value;
}

Status writeStoredValue(const std::filesystem::path& path, const Value& value) {
  auto bytes = encodePropertyList(value);
  if (!bytes)
    return Status::error("cannot write " + path.string() + ": " + bytes.status().message());
  // A file that already holds these bytes is left alone: rewriting it would cost an fsync and a
  // rename for nothing, and tell whoever watches the file that it changed.
  if (readFile(path) == *bytes) return Status::ok();
  return writeFileAtomically(path, *bytes);
}

Result<std::vector<Map>> readStoredRecords(const std::filesystem::path& path,
                                           std::int64_t version) {
  auto stored = readStoredValue(path);
  if (!stored) return stored.status();
  std::vector<Map> records;
  // A missing file reads as null and so as no records.
  if (stored->isNull()) return records;
  if (!stored->isArray()) return Status::error(path.string() + " holds no list of records");
  for (const Value& item : stored->array()) {
    const Value* recordVersion = item.find(kCurVersionKey);
    // Records without an integer CUR_VERSION, or with another version, are dropped silently; with
    // version 3, a record holding 2 is skipped.
    if (recordVersion && recordVersion->isInt() && recordVersion->asInt() == version) {
      records.push_back(item.map());
    }
  }
  return records;
}

Status writeStoredRecords(const std::filesystem::path& path, const std::vector<Map>& records) {
  Array array(records.begin(), records.end());
  return writeStoredValue(path, Value(std::move(array)));
}

}  // namespace qx
