/*
 * Checks the property list writer and readers against each other and against libplist, and checks
 * the XML form and file writes. Value trees of many size classes are encoded and read back both
 * through libplist and through the binary reader. Hand-built binary lists test self-reference,
 * exponential sharing and damage. Null is refused except as a map value, where it is dropped.
 */
#include "core/property_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/binary_plist_reader.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

Value everyKind() {
  // The keys are out of alphabetical order, so a reader that sorted them would fail the key-order
  // check below.
  return Map{{"zeta", true},
             {"alpha", -42},
             {"big", std::int64_t{1} << 40},
             {"real", 2.5},
             {"text", "下载完成"},
             {"data", Bytes{0, 1, 255}},
             {"date", Date{1700000000.25}},
             {"list", Array{1, "two", Array{}, Map{}}},
             {"nested", Map{{"b", 1}, {"a", 2}}}};
}

TEST(PropertyList, BinaryRoundTripKeepsKindsOrderDatesAndData) {
  auto bytes = encodePropertyList(everyKind());
  ASSERT_TRUE(bytes) << bytes.status().message();
  // Binary output starts with the "bplist00" magic.
  EXPECT_EQ(bytes->substr(0, 8), "bplist00");
  auto back = decodePropertyList(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, everyKind());
  std::vector<std::string> keys;
  for (const auto& [key, value] : back->map()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "big", "real", "text", "data", "date",
                                            "list", "nested"}));
}

struct Case {
  const char* name;
  Value value;
};

// Integer widths, counts past the 4-bit marker, references of one to four bytes (over 65,535
// objects), text that needs UTF-16 with surrogates, a scalar at the top.
std::vector<Case> sizeClasses() {
  Array manyRecords;
  for (int i = 0; i < 20000; ++i)
    manyRecords.push_back(Map{{"gameID", "g" + std::to_string(i)}, {"n", i}});
  return {
      {"every kind", everyKind()},
      {"integers", Array{0, 255, 256, 65535, 65536, std::int64_t{1} << 32,
                         std::numeric_limits<std::int64_t>::max(), -1,
                         std::numeric_limits<std::int64_t>::min()}},
      {"counts", Map{{"data14", Bytes(14, 1)},
                     {"data15", Bytes(15, 2)},
                     {"data300", Bytes(300, 3)},
                     {"text15", std::string(15, 'a')},
                     {"text70000", std::string(70000, 'b')},
                     {"list16", Array(16, Value(true))}}},
      {"text", Array{"", "plain", "字", "mixed 下载 text", "emoji 😀", "下载", "下载"}},
      {"many records", manyRecords},
      {"top-level scalar", Value(2.5)},
  };
}

Value throughLibplist(const std::string& bytes) {
  plist_t node = nullptr;
  // Converts libplist's parse of the bytes into a Value, so it can be compared with the value
  // encoded.
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &node);
  PlistPtr root(node);
  return valueFromPlist(root.get());
}

TEST(PropertyList, BinaryWriterSizeClassesReadBackThroughLibplist) {
  for (const auto& c : sizeClasses()) {
    SCOPED_TRACE(c.name);
    auto bytes = encodePropertyList(c.value);
    ASSERT_TRUE(bytes) << bytes.status().message();
    EXPECT_EQ(throughLibplist(*bytes), c.value);
  }
  // An array that holds null cannot be written.
  EXPECT_FALSE(encodePropertyList(Array{Value()}));
  auto repeated = encodePropertyList(Array(100, Value(Map{{"a long repeated key", "same"}})));
  // A hundred maps with the same key and value fit in under 1000 bytes only if each string is
  // stored once and referenced.
  EXPECT_LT(repeated->size(), 1000u) << "each text is written once";
}

// The reader gives what libplist gives, for lists of both writers.
TEST(PropertyList, BinaryReaderAgreesWithLibplist) {
  for (const auto& c : sizeClasses()) {
    SCOPED_TRACE(c.name);
    char* raw = nullptr;
    uint32_t length = 0;
    // libplist writes its own binary form from a tree built by plistFromValue, then that buffer is
    // copied and freed.
    plist_to_bin(plistFromValue(c.value)->get(), &raw, &length);
    const std::string byLibplist(raw, length);
    plist_to_bin_free(raw);
    // Both encodings must give the same value through the reader and through libplist, equal to
    // the source.
    for (const std::string& bytes : {byLibplist, *encodePropertyList(c.value)}) {
      auto read = readBinaryPropertyList(bytes);
      ASSERT_TRUE(read);
      EXPECT_EQ(*read, throughLibplist(bytes));
      EXPECT_EQ(*read, c.value);
    }
  }
}

// What the reader does not take whole it refuses, leaving it to libplist: damaged lists,
// a list that holds itself, containers shared so often that they would expand exponentially.
TEST(PropertyList, BinaryReaderRefusesDamagedCyclicAndExplodingLists) {
  const std::string valid = *encodePropertyList(everyKind());
  // Every proper prefix of a valid list is refused, from the empty one up.
  for (size_t cut = 0; cut < valid.size(); ++cut)
    EXPECT_FALSE(readBinaryPropertyList(valid.substr(0, cut))) << cut;
  std::string flipped = valid;
  // Inverts one byte after the magic at a time, then restores it. The result is ignored, since
  // only finishing without crash or hang is checked.
  for (size_t i = 8; i < valid.size(); ++i) {
    flipped[i] = static_cast<char>(~valid[i]);
    (void)readBinaryPropertyList(flipped);  // must not crash or hang
    flipped[i] = valid[i];
  }

  // Builds a minimal binary list: the magic, the objects, one-byte offsets, then a trailer with
  // one-byte offset and reference sizes and three big-endian 8-byte fields: object count, top
  // object 0 and the table's position.
  auto list = [](std::string objects, std::vector<std::uint8_t> offsets) {
    std::string bytes = "bplist00" + objects;
    const auto table = static_cast<std::uint8_t>(bytes.size());
    for (auto offset : offsets) bytes.push_back(static_cast<char>(offset));
    bytes += std::string(6, '\0') + '\1' + '\1';
    for (std::uint64_t field :
         {std::uint64_t{offsets.size()}, std::uint64_t{0}, std::uint64_t{table}})
      for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>(field >> shift));
    return bytes;
  };
  // A one-element array referring to an integer object reads as [7].
  EXPECT_EQ(readBinaryPropertyList(list("\xA1\x01\x10\x07", {8, 10})), Value(Array{7}));
  // The array's only reference is 0, itself.
  EXPECT_FALSE(readBinaryPropertyList(list("\xA1\x00", {8})));  // holds itself
  std::string objects;
  std::vector<std::uint8_t> offsets;
  for (int level = 0; level < 40; ++level) {  // each array holds the next one twice: 2^40 leaves
    offsets.push_back(static_cast<std::uint8_t>(8 + objects.size()));
    objects += "\xA2";
    objects += static_cast<char>(level + 1);
    objects += static_cast<char>(level + 1);
  }
  // The last object is the leaf that every path through the chain reaches.
  offsets.push_back(static_cast<std::uint8_t>(8 + objects.size()));
  objects += "\x09";
  // Refused rather than expanded.
  EXPECT_FALSE(readBinaryPropertyList(list(objects, offsets)));
}

TEST(PropertyList, ReadsXmlForm) {
  const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>com.example</string>
  <key>Count</key><integer>-3</integer>
  <key>On</key><true/>
</dict></plist>)";
  auto value = decodePropertyList(xml);
  ASSERT_TRUE(value);
  // The dict becomes a map with a string, a negative integer and a boolean.
  EXPECT_EQ(*value,
            (Value(Map{{"CFBundleIdentifier", "com.example"}, {"Count", -3}, {"On", true}})));
}

TEST(PropertyList, RejectsWhatIsNoPropertyList) {
  auto good = encodePropertyList(everyKind());
  ASSERT_TRUE(good);
  // Empty bytes, plain text, half of a valid list, and the magic followed by 0xff bytes are all
  // refused.
  for (std::string bad : {std::string(), std::string("garbage"), good->substr(0, good->size() / 2),
                          std::string("bplist00") + std::string(40, '\xff')}) {
    EXPECT_FALSE(decodePropertyList(bad)) << bad.size();
  }
}

TEST(PropertyList, NullIsLeftOutOfMapsAndRefusedElsewhere) {
  // The null value is left out of the map on write.
  auto bytes = encodePropertyList(Map{{"kept", 1}, {"absent", Value()}});
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*decodePropertyList(*bytes), Value(Map{{"kept", 1}}));
  EXPECT_FALSE(encodePropertyList(Array{1, Value()}));
  EXPECT_FALSE(encodePropertyList(Value()));
}

TEST(PropertyList, FileWriteReplacesWholeAndFailureKeepsOldContent) {
  test::TempDir dir;
  auto file = dir / "list.cfg";
  // Reading a file that does not exist fails.
  EXPECT_FALSE(readPropertyList(file));
  ASSERT_TRUE(writePropertyList(file, Array{1, 2}));
  // The second write replaces the file whole.
  ASSERT_TRUE(writePropertyList(file, Array{3}));
  EXPECT_EQ(*readPropertyList(file), Value(Array{3}));

  // A directory in the way makes the rename fail: an error, and no temporary file left behind.
  auto blocked = dir / "blocked.cfg";
  std::filesystem::create_directories(blocked / "inside");
  EXPECT_FALSE(writePropertyList(blocked, Array{1}));
  // The failed encode leaves the old content in place.
  EXPECT_FALSE(writePropertyList(file, Array{Value()}));
  EXPECT_EQ(*readPropertyList(file), Value(Array{3}));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
    ++entries;
  // Only list.cfg and blocked.cfg remain: neither failed write left a file behind.
  EXPECT_EQ(entries, 2);
}

}  // namespace
}  // namespace qx
