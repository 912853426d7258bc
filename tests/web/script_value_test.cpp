// Every value native code places into a script reads back as itself and cannot end the script or
// the script element it sits in.

#include "web/script_value.h"

#include <gtest/gtest.h>

#include "base/value_json.h"

namespace qx {
namespace {

// Each text is turned into a literal that must parse back to the same value and contain no "</",
// no raw U+2028 or U+2029, no byte below 0x20 and no unescaped inner double quote.
TEST(ScriptValueTest, HostileTextsReadBackIntactAndStayInsideTheirString) {
  const std::vector<std::string> texts = {
      "plain",
      "quote \" and 'single'",
      "back\\slash\\",
      "</script><script>alert(1)</script>",
      "line\nfeed\rreturn\ttab\x01\x1f",
      "separators \xE2\x80\xA8 and \xE2\x80\xA9",
      "emoji \xF0\x9F\x8E\xAE and 中文",
      "');alert(1);//",
  };
  for (const auto& text : texts) {
    std::string literal = scriptLiteral(text);
    EXPECT_EQ(parseJson(literal), Value(text)) << literal;
    EXPECT_EQ(literal.find("</"), std::string::npos) << literal;
    EXPECT_EQ(literal.find("\xE2\x80\xA8"), std::string::npos) << literal;
    EXPECT_EQ(literal.find("\xE2\x80\xA9"), std::string::npos) << literal;
    for (char c : literal) {
      // Where char is signed, UTF-8 bytes are negative, so c >= 0 lets the multibyte text through;
      // only bytes 0 to 31 are refused.
      EXPECT_FALSE(c >= 0 && c < 0x20) << literal;
    }
    // Only the outer quotes are unescaped.
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
      if (literal[i] == '"') {
        EXPECT_EQ(literal[i - 1], '\\') << literal;
      }
    }
  }
}

TEST(ScriptValueTest, MapsAndListsKeepTheirValues) {
  Value value = Map{{"id", "a</b"}, {"list", Array{1, 2.5, true, nullptr, "\xE2\x80\xA8"}}};
  EXPECT_EQ(parseJson(scriptLiteral(value)), value);
  EXPECT_EQ(scriptCall("KestrixClient.setConfig", Map{{"flowControl", false}}),
            "KestrixClient.setConfig({\"flowControl\":false})");
}

TEST(ScriptValueTest, CallbackIdsAreNumbersOrStrings) {
  // Numbers are written as they are, and strings are quoted with their quotes escaped. A map,
  // list, bool, null or null pointer gives no literal.
  Value number = 12, real = 1.5, text = "cb\"1", map = Map{}, list = Array{}, flag = true, null;
  EXPECT_EQ(callbackIdLiteral(&number), "12");
  EXPECT_EQ(callbackIdLiteral(&real), "1.5");
  EXPECT_EQ(callbackIdLiteral(&text), "\"cb\\\"1\"");
  for (const Value* refused : {&map, &list, &flag, &null}) EXPECT_FALSE(callbackIdLiteral(refused));
  EXPECT_FALSE(callbackIdLiteral(nullptr));
}

}  // namespace
}  // namespace qx
