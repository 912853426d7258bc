/*
 * Pins down the URL helpers and digests. Everything except unreserved ASCII is percent-encoded,
 * and queries are appended with ? or & depending on the URL. Values that are absent or not strings
 * end the list or are dropped, and digests have an exact hex form.
 */
#include "base/string_extension.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(StringExtension, URLEncodingEscapesReservedCharactersAndUtf8) {
  EXPECT_EQ(URLEncoding("aZ09-._~"), "aZ09-._~");
  // Every reserved character is escaped, including % itself.
  EXPECT_EQ(URLEncoding("!*'();:@&=+$,/?%#[]"),
            "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
  EXPECT_EQ(URLEncoding("a b\"<>"), "a%20b%22%3C%3E");
  // Non-ASCII text is encoded byte by byte from its UTF-8 form, which is three bytes here.
  EXPECT_EQ(URLEncoding("下"), "%E4%B8%8B");
}

TEST(StringExtension, AppendsQueryWithTheRightSeparator) {
  struct Case {
    const char* url;
    const char* expected;
  };
  // A ? before any # makes the separator &, even when nothing follows it. A ? that appears only in
  // the fragment after # does not count, so ? is used.
  for (const Case& c : {Case{"http://h/p", "http://h/p?k=v%26w&s=a%20b%3D%2F"},
                        Case{"http://h/p?x=1", "http://h/p?x=1&k=v%26w&s=a%20b%3D%2F"},
                        Case{"http://h/p?", "http://h/p?&k=v%26w&s=a%20b%3D%2F"},
                        Case{"http://h/p#a?b", "http://h/p#a?b?k=v%26w&s=a%20b%3D%2F"}}) {
    EXPECT_EQ(urlByAppendingKeyValues(c.url, {{"k", "v&w"}, {"s", "a b=/"}}), c.expected) << c.url;
    // The integer entry n is missing from the expected output, so dictionary values that are not
    // strings are left out.
    EXPECT_EQ(urlByAppendingDict(c.url, Map{{"k", "v&w"}, {"n", 5}, {"s", "a b=/"}}), c.expected)
        << c.url;
  }
}

TEST(StringExtension, AbsentValueEndsTheList) {
  // An absent value stops the list, so c=3 after it is not appended.
  EXPECT_EQ(urlByAppendingKeyValues("u", {{"a", "1"}, {"b", std::nullopt}, {"c", "3"}}), "u?a=1");
  // Keys are not encoded (the space in "a b" stays), while values are. Array and boolean values
  // are dropped.
  EXPECT_EQ(queryStringFromDictionary(Map{{"a b", "x y"}, {"list", Array{}}, {"t", true}}),
            "a b=x%20y");
}

TEST(StringExtension, DigestsAreStable) {
  // Digests are uppercase hex. These are the standard MD5 values of the empty string and "abc".
  EXPECT_EQ(MD5(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(MD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(hashString("abc"), hashString("abc"));
  EXPECT_NE(hashString("abc"), hashString("abd"));
  EXPECT_EQ(hashString(""), "2166136261");
  // hashMD5String equals hashString applied to the uppercase MD5 hex of its input.
  EXPECT_EQ(hashMD5String("abc"), hashString("900150983CD24FB0D6963F7D28E17F72"));
}

}  // namespace
}  // namespace qx
