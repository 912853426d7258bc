// The portal's template pages as the local browser shows them: what each lists from the
// catalogue, and its pictures, which come through the client.

#include "gui/gui_fixture.h"

namespace qx::test {
namespace {

using PortalPagesTest = GuiTest;

TEST_F(PortalPagesTest, EachPageShowsItsPartOfTheCatalogueWithItsPictures) {
  // Every picture of the page has loaded and decoded.
  const std::string picturesShown =
      "Array.from(document.images).every(i => i.complete && i.naturalWidth > 0)";
  struct Case {
    std::string page;
    std::string expression;  // JSON of what the page shows
    std::string expected;
  } cases[] = {
      {"index.html",
       "[document.querySelectorAll('ul.games li button').length, "
       "document.querySelector('.banner img').naturalWidth]",
       "[6,656]"},
      {"category.html",
       "Array.from(document.querySelectorAll('.tile b')).map(b => b.textContent).join()",
       "\"角色扮演,动作射击,休闲益智,体育竞速,策略塔防,棋牌桌游\""},
      {"category.html?cid=3", "document.querySelectorAll('ul.games li').length", "5"},
      {"order.html?kind=online",
       "[document.querySelectorAll('ul.games li').length, "
       "document.querySelector('.rank').textContent,"
       " document.querySelector('.tabs .on').textContent]",
       "[9,\"1\",\"网游榜\"]"},
      {"srhout.html?kwds=%E9%BE%99",
       "[document.querySelector('ul.games .name').textContent, "
       "document.getElementById('found').textContent]",
       "[\"龙谷物语\",\"找到 1 款游戏\"]"},
      {"srhout.html?kwds=nothing", "document.querySelector('.empty').textContent",
       "\"没有找到与“nothing”相关的游戏\""},
      {"cdetaillink/netgamedetail.html?gid=1001",
       "[document.title, document.querySelectorAll('.shots img').length, "
       "document.querySelector('.links').textContent, "
       "document.getElementById('download').textContent]",
       "[\"星港传说\",3,\"攻略论坛\",\"下载\"]"},
  };
  auto view = openLocalBrowser();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    load(*view, "file://" + QXZanboUtil::getLocalPageDir() + "/" + c.page);
    EXPECT_TRUE(waitForJson(*view, c.expression, c.expected))
        << json(*view, c.expression).value_or("");
    EXPECT_TRUE(waitForJson(*view, picturesShown, "true"));
  }

  // The no-image mode reaches the open page, which hides its large pictures.
  QXBrowser::sharedInstance().flowControl(true);
  EXPECT_TRUE(waitForJson(
      *view, "getComputedStyle(document.querySelector('.shots-section')).display", "\"none\""));
}

}  // namespace
}  // namespace qx::test
