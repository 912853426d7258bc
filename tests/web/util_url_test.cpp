// The URL tests and query reading that the browser screens rely on.

#include "web/util_url.h"

#include <gtest/gtest.h>

namespace {

TEST(UtilUrlTest, QueryPiecesAndTheirOddForms) {
  // The key "b" without "=" maps to empty, and "c=3=4" keeps only "3". The empty-keyed "=5" is
  // dropped, " d " is trimmed to "d", and the fragment stays out of the last value.
  auto query = QXUtilURL::getQuery("file:///x.html?a=1&b&c=3=4&=5& d =6#frag");
  EXPECT_EQ(query,
            (std::map<std::string, std::string>{{"a", "1"}, {"b", ""}, {"c", "3"}, {"d", "6"}}));
  EXPECT_EQ(QXUtilURL::getValueForKey("b", "http://h/?b"), "");
  EXPECT_FALSE(QXUtilURL::getValueForKey("z", "http://h/?b"));
  EXPECT_TRUE(QXUtilURL::getQuery(std::nullopt).empty());
}

TEST(UtilUrlTest, ImageStoreAndStoreLinkAddresses) {
  // The extension is taken from the path, ignoring case and the query. So "a.png?x=1.gif" counts
  // as an image, while "x?y=a.png" does not.
  for (const char* url : {"http://h/a/B.PNG", "http://h/a.png?x=1.gif", "file:///i/x.jpeg"})
    EXPECT_TRUE(QXUtilURL::isImageUrl(std::string(url))) << url;
  for (const char* url : {"http://h/a.png/", "http://h/x?y=a.png", "http://h/"})
    EXPECT_FALSE(QXUtilURL::isImageUrl(std::string(url))) << url;
  EXPECT_FALSE(QXUtilURL::isImageUrl(std::nullopt));
  EXPECT_TRUE(QXUtilURL::isItmsUrl(std::string("itms-apps://x")));
  EXPECT_FALSE(QXUtilURL::isItmsUrl(std::string("ITMS://x")));
  EXPECT_TRUE(QXUtilURL::isItunesUrl(std::string("https://itunes.apple.com/app/id1")));
  // The host must be the iTunes host; the same text inside the path does not count.
  EXPECT_FALSE(QXUtilURL::isItunesUrl(std::string("http://example.com/itunes.apple.com")));
}

}  // namespace
