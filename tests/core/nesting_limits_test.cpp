// Deeply nested input for every reader of outside or stored data: within the limit it reads,
// beyond it the reader refuses it as malformed and says so, and nothing recurses on the way.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/value_json.h"
#include "core/property_list.h"

namespace qx {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string nestedJsonArrays(std::size_t depth) { return repeat("[", depth) + repeat("]", depth); }
std::string nestedJsonObjects(std::size_t depth) {
  return repeat(R"({"a":)", depth) + "1" + repeat("}", depth);
}
std::string nestedXml(std::size_t depth) {
  return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + repeat("<array>", depth) +
         "<!-- <array> --><array/>" + repeat("</array>", depth) + "</plist>";
}

void appendBigEndian(std::string& out, std::uint64_t n, unsigned width) {
  for (unsigned i = width; i-- > 0;) out += static_cast<char>(n >> (8 * i) & 0xFF);
}

// A binary list of arrays only: object i holds references to the objects listed for it.
std::string binaryArrays(const std::vector<std::vector<std::uint32_t>>& objects) {
  std::string out = "bplist00";
  std::vector<std::uint64_t> offsets;
  for (const auto& members : objects) {
    offsets.push_back(out.size());
    out += static_cast<char>(0xA0 | members.size());
    for (std::uint32_t member : members) appendBigEndian(out, member, 4);
  }
  std::uint64_t table = out.size();
  for (std::uint64_t offset : offsets) appendBigEndian(out, offset, 4);
  out += std::string(6, '\0');
  out += '\4';
  out += '\4';
  appendBigEndian(out, objects.size(), 8);
  appendBigEndian(out, 0, 8);
  appendBigEndian(out, table, 8);
  return out;
}

// A binary list of one ASCII string.
std::string binaryString(const std::string& text) {
  std::string out = "bplist00";
  out += static_cast<char>(0x50 | text.size());
  out += text;
  out += '\x08';  // the offset table: the string at byte 8
  out += std::string(6, '\0');
  out += '\1';
  out += '\1';
  appendBigEndian(out, 1, 8);
  appendBigEndian(out, 0, 8);
  appendBigEndian(out, 9 + text.size(), 8);
  return out;
}

// Each array holds the next one `width` times; the last is empty.
std::string binaryChain(std::uint32_t depth, unsigned width = 1) {
  std::vector<std::vector<std::uint32_t>> objects(depth);
  for (std::uint32_t i = 0; i + 1 < depth; ++i) objects[i].assign(width, i + 1);
  return binaryArrays(objects);
}

struct NestedInput {
  const char* name;
  std::string bytes;
  const char* error;  // empty when the input reads
};

// Each row reads, or is refused with a message holding its error.
template <class Read>
void expectRows(const std::vector<NestedInput>& table, Read read) {
  for (const auto& row : table) {
    auto value = read(row.bytes);
    if (*row.error == '\0') {
      EXPECT_TRUE(value) << row.name << ": " << value.status().message();
    } else {
      ASSERT_FALSE(value) << row.name;
      EXPECT_NE(value.status().message().find(row.error), std::string::npos)
          << row.name << ": " << value.status().message();
    }
  }
}

TEST(NestingLimits, JsonReaderRefusesNestingBeyondTheLimit) {
  const std::vector<NestedInput> table = {
      {"arrays at the limit", nestedJsonArrays(256), ""},
      {"objects at the limit", nestedJsonObjects(256), ""},
      {"arrays one deeper", nestedJsonArrays(257), "nested deeper than 256 levels"},
      {"objects one deeper", nestedJsonObjects(257), "nested deeper than 256 levels"},
      {"a hostile answer", nestedJsonArrays(100000), "nested deeper than 256 levels"},
      {"unterminated", repeat("[", 100000), "nested deeper than 256 levels"},
      {"truncated", "{\"a\":[1,", "malformed JSON at byte"},
  };
  expectRows(table, [](const std::string& bytes) { return readJson(bytes); });
  for (const auto& row : table) {
    if (*row.error != '\0') {
      EXPECT_FALSE(parseJson(row.bytes)) << row.name;
    }
  }
}

TEST(NestingLimits, PropertyListReaderRefusesNestingBeyondTheLimit) {
  const std::vector<NestedInput> table = {
      {"XML at the limit", nestedXml(255), ""},
      {"XML one deeper", nestedXml(256), "nested deeper than 256 levels"},
      {"XML from a hostile file", nestedXml(200000), "nested deeper than 256 levels"},
      {"binary at the limit", binaryChain(256), ""},
      {"binary one deeper", binaryChain(257), "nested deeper than 256 levels"},
      {"binary from a hostile file", binaryChain(300000), "nested deeper than 256 levels"},
      {"binary sharing one array twice per level", binaryChain(40, 2), "expand beyond its size"},
      {"binary array holding itself", binaryArrays({{0}}), "contains itself"},
      {"binary cycle through two arrays", binaryArrays({{1}, {0}}), "contains itself"},
      // libplist aborts the process on these unless they are refused first.
      {"binary string", binaryString("abc"), ""},
      {"binary string holding a NUL", binaryString(std::string("a\0b", 3)), "holds a NUL"},
      {"XML string holding a NUL", "<plist><string>a&#x00;b</string></plist>", "holds a NUL"},
  };
  expectRows(table, [](const std::string& bytes) { return readPropertyListBytes(bytes); });
}

// Built by moves: an initializer list would copy, and copying recurses.
Value nestedValue(std::size_t depth) {
  Value value = Array{};
  for (std::size_t i = 0; i < depth; ++i) {
    Value step = Map{};
    step.mutableMap().set("next", std::move(value));
    Value outer = Array{};
    outer.mutableArray().push_back(std::move(step));
    value = std::move(outer);
  }
  return value;
}

TEST(NestingLimits, WritersStayWithinTheLimitAndDestructionDoesNotRecurse) {
  // Two containers per step: 128 steps and the innermost array make 257 levels.
  Value tooDeep = nestedValue(128);
  EXPECT_FALSE(encodePropertyList(tooDeep));
  auto back = readJson(toJson(tooDeep));
  ASSERT_TRUE(back) << back.status().message();
  EXPECT_NE(*back, tooDeep);  // the innermost array became null

  Value withinLimit = nestedValue(127);
  auto bytes = encodePropertyList(withinLimit);
  ASSERT_TRUE(bytes) << bytes.status().message();
  EXPECT_EQ(*decodePropertyList(*bytes), withinLimit);
  EXPECT_EQ(*parseJson(toJson(withinLimit)), withinLimit);

  // Built by code, not read: far deeper than any stack would allow to unwind recursively.
  { Value huge = nestedValue(1000000); }
}

}  // namespace
}  // namespace qx
