// Which loads the web process sends to the client's image scheme, and how the scheme address
// carries the image address there and back.

#include "web/page_image_address.h"

#include <gtest/gtest.h>

namespace {

TEST(PageImageAddressTest, OnlyHttpImagesGoToTheScheme) {
  struct Case {
    const char* url;
    bool image;
  } cases[] = {
      {"http://h/files/icons/1.png", true},
      {"HTTPS://h/a/B.JpEg?x=1#top", true},
      {"http://h:81/a.gif?size=big", true},
      {"http://h/a.jpg#f.html", true},
      {"http://h/x?y=a.png", false},
      {"http://h/a.png/", false},
      {"file:///html/img/a.png", false},
      {"data:image/png;base64,AAAA", false},
      {"kestrix-image:http%3A%2F%2Fh%2Fa.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(qx::isPageImageAddress(c.url), c.image) << c.url;
}

TEST(PageImageAddressTest, TheSchemeAddressCarriesTheWholeImageAddress) {
  const std::string url = "http://127.0.0.1:8080/files/icons/1.PNG?a=1&b=%2F#x";
  const auto carried = qx::pageImageSchemeAddress(url);
  EXPECT_EQ(carried.rfind("kestrix-image:http%3A%2F%2F127.0.0.1%3A8080%2F", 0), 0u) << carried;
  EXPECT_EQ(carried.find_first_of("/?#& "), std::string::npos) << carried;
  EXPECT_EQ(qx::pageImageAddressOf(carried), url);

  // What names no page image has nothing to answer.
  for (const char* address :
       {"kestrix-image:nothing", "kestrix-image:http%3A%2F%2Fh%2Fpage.html",
        "kestrix-image:http%3A%2F%2Fh%2Fa.png%2", "other:http%3A%2F%2Fh%2Fa.png"})
    EXPECT_FALSE(qx::pageImageAddressOf(address)) << address;
}

}  // namespace
