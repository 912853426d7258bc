// The game-detail bar: the main button in every link kind and package state, following only the
// broadcasts of its own game, where its links lead, the favourite by server game id or address,
// and the records of its buttons.
#include "screens/game_detail_model.h"

#include "personal/favorite_manager.h"
#include "screens_fixture.h"
#include "web/browser.h"

namespace qx::test {
namespace {

using Button = GameDetailModel::MainButton;
using Kind = GameDetailModel::LinkKind;
using Style = GameDetailModel::Style;
using Notice = linux_host::NoticeRecord::Kind;

// The game page and the news page. The favourite test uses them to pick a favourite by server game
// id or by address.
constexpr const char* kGamePage = "file:///html/cdetaillink/netgamedetail.html?gid=42";
constexpr const char* kNewsPage = "file:///html/cdetaillink/newslist.html?id=7";

// Aggregate order is `url`, `publishUrl`, `webGameUrl`. The cases leave trailing links empty by
// omitting them.
struct Links {
  std::string url, publishUrl, webGameUrl;
};

// Identifier com.example.moon at version 1.2, matching the broadcasts the tests send. The default
// server id "42" appears in every expected record.
QXDownloadRecordPtr game(const Links& links, const std::string& serverGameID = "42") {
  auto record = std::make_shared<QXDownloadRecord>();
  record->identifier.set("com.example.moon");
  record->versionString.set("1.2");
  record->gameID.set("com.example.moon_1.2");
  record->displayName.set("月刃");
  record->serverGameID.set(serverGameID);
  record->url.set(links.url);
  record->publishUrl.set(links.publishUrl);
  record->webGameUrl.set(links.webGameUrl);
  return record;
}

// The web browser the main button may open.
class WebBrowserSpy final : public QXBrowserScreens {
 public:
  void showLocalBrowser(const std::string&, int) override {}
  // Keeps each address the model sends to the web browser, in order.
  void showWebBrowser(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

class GameDetailModelTest : public ::testing::Test {
 protected:
  // Installs the spy into the `QXBrowser` singleton, so web pages opened by the main button land
  // in `opened`.
  GameDetailModelTest() { QXBrowser::sharedInstance().setScreens(webBrowser_); }

  SandboxPlatform sandbox_;
  std::shared_ptr<WebBrowserSpy> webBrowser_ = std::make_shared<WebBrowserSpy>();
};

// `mainButtonFor` is checked without a model. The `Button` fields are title, enabled, shown and
// style; state 3 gives an untitled, hidden button, while states 11 and -1 give the same button as
// 0.
TEST(GameDetailMainButton, TextEnablingAndStyleInEveryLinkKindAndPackageState) {
  struct Case {
    Kind kind;
    int state;
    Button button;
  } cases[] = {
      {Kind::None, 0, {"即将开放", false}},
      {Kind::Publisher, 1, {"去官方", true}},
      {Kind::WebGame, 0, {"进入游戏", true, true, Style::Accent}},
      {Kind::Package, 0, {"下载", true}},
      {Kind::Package, 1, {"打开", true, true, Style::Accent}},
      {Kind::Package, 2, {"升级", true}},
      {Kind::Package, 3, {"", true, false}},
      {Kind::Package, 4, {"继续", true}},
      {Kind::Package, 5, {"安装", true, true, Style::Accent}},
      {Kind::Package, 6, {"升级", true}},
      {Kind::Package, 7, {"安装中", false}},
      {Kind::Package, 8, {"升级中", false}},
      {Kind::Package, 9, {"卸载中", false}},
      {Kind::Package, 10, {"已安装", false, true, Style::Done}},
      {Kind::Package, 11, {"下载", true}},
      {Kind::Package, -1, {"下载", true}},
  };
  for (const Case& c : cases) {
    auto button = GameDetailModel::mainButtonFor(c.kind, c.state);
    // Prints the kind as its integer and the title produced, so a failing case can be identified.
    EXPECT_EQ(button, c.button) << "kind " << static_cast<int>(c.kind) << ", state " << c.state
                                << ": \"" << button.title << "\"";
  }
}

TEST_F(GameDetailModelTest, FollowsOnlyTheBroadcastsOfItsOwnGameAndVersion) {
  GameDetailModel model(kGamePage);
  int changes = 0;
  model.changed = [&] { ++changes; };
  // A default `Button` is expected before any record, and favourite and share stay off.
  EXPECT_EQ(model.mainButton(), Button{}) << "no record yet: disabled and untitled";
  EXPECT_FALSE(model.favoriteEnabled());
  EXPECT_FALSE(model.shareEnabled());
  // A broadcast arriving before the record leaves the button unchanged.
  model.appStateChange(1, "com.example.moon", "1.2");
  EXPECT_EQ(model.mainButton(), Button{}) << "a broadcast before the record changes nothing";

  // A record with only a package url makes the kind Package. Neither engine knows the game, so
  // state 0 gives the download button.
  model.setDownloadInfo(game({"http://portal/moon.ipa"}));
  EXPECT_EQ(model.mainButton().title, "下载") << "the engines know nothing of it";
  EXPECT_TRUE(model.favoriteEnabled());
  EXPECT_TRUE(model.shareEnabled());

  // State 3 hides the main button and shows pause in its place.
  model.appStateChange(3, "com.example.moon", "1.2");
  EXPECT_FALSE(model.mainButton().shown);
  EXPECT_TRUE(model.pauseShown());
  // A different version or a different identifier is ignored, and the state stays 3.
  model.appStateChange(1, "com.example.moon", "1.3");
  model.appStateChange(1, "com.example.sun", "1.2");
  EXPECT_EQ(model.state(), 3) << "another version or another game";
  model.appStateChange(1, "com.example.moon", "1.2");
  EXPECT_EQ(model.mainButton().title, "打开");
  EXPECT_FALSE(model.pauseShown());
  // Three changed notifications in all, across the record and the five broadcasts above.
  EXPECT_EQ(changes, 3);
}

// A publisher link opens through the system and a web game through the web browser, only for
// http(s). Store schemes are rewritten to http for the system, and other schemes open nothing yet
// are still recorded.
TEST_F(GameDetailModelTest, LinksOpenOnlyAsWebPagesOrStoreLinks) {
  struct Case {
    Links links;
    Kind kind;
    std::string system, webBrowser, record;
  } cases[] = {
      {{"", "https://maker.example/moon"},
       Kind::Publisher,
       "https://maker.example/moon",
       "",
       "btn_gotoappstore`xqy`42`3"},
      {{"", "itms-apps://itunes.apple.com/app/id1"},
       Kind::Publisher,
       "http://itunes.apple.com/app/id1",
       "",
       "btn_gotoappstore`xqy`42`3"},
      {{"", "file:///etc/passwd"}, Kind::Publisher, "", "", "btn_gotoappstore`xqy`42`3"},
      {{"", "", "http://play.example/moon"},
       Kind::WebGame,
       "",
       "http://play.example/moon",
       "btn_entergame`xqy`42`3"},
      {{"", "", "javascript:alert(1)"}, Kind::WebGame, "", "", "btn_entergame`xqy`42`3"},
      {{"", "", "itms://itunes.apple.com/app/id2"},
       Kind::WebGame,
       "http://itunes.apple.com/app/id2",
       "",
       "btn_entergame`xqy`42`3"},
      {{"", ""}, Kind::None, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.links.publishUrl + c.links.webGameUrl);
    // The spy and the log collector are singletons shared by all cases, so both are cleared per
    // case.
    webBrowser_->opened.clear();
    QXLogCollect::sharedInstance().clearLogs();
    GameDetailModel model(kGamePage);
    std::vector<std::string> system;
    // Replaces the system opener with a capture for the test.
    model.openWithSystem = [&](const std::string& url) { system.push_back(url); };
    model.setDownloadInfo(game(c.links));
    EXPECT_EQ(model.linkKind(), c.kind);
    model.pressMain();
    // An empty expected address means nothing may be opened at all.
    EXPECT_EQ(system, c.system.empty() ? std::vector<std::string>{} : std::vector{c.system});
    EXPECT_EQ(webBrowser_->opened,
              c.webBrowser.empty() ? std::vector<std::string>{} : std::vector{c.webBrowser});
    // The None kind records nothing, since pressing the main button there does nothing to record.
    EXPECT_EQ(recorded(c.record), c.record.empty() ? 0 : 1);
  }
}

TEST_F(GameDetailModelTest, MainButtonAndPauseRecordsAndActions) {
  // With no network, the download states 0, 2 and 4 start nothing and only queue a notice.
  setNetwork("none");
  struct Case {
    int state;
    // States 5 and 6 both record an install; states 7 and 10, whose button is disabled, record
    // nothing.
    std::string record;  // empty: none
  } cases[] = {{0, "btn_down`xqy`42`3"},
               {1, "btn_open`xqy`42`3"},
               {2, "btn_upgrade`xqy`42`3"},
               {3, "btn_pause`xqy`42`3"},
               {4, "btn_continue`xqy`42`3"},
               {5, "btn_install`xqy`42`3"},
               {6, "btn_install`xqy`42`3"},
               {7, ""},
               {10, ""}};
  for (const Case& c : cases) {
    QXLogCollect::sharedInstance().clearLogs();
    GameDetailModel model(kGamePage);
    model.setDownloadInfo(game({"http://portal/moon.ipa"}));
    model.appStateChange(c.state, "com.example.moon", "1.2");
    model.pressMain();
    const auto logs = QXLogCollect::sharedInstance().logs();
    // Exactly one log entry per press, so a press never writes two records.
    EXPECT_EQ(logs.size(), c.record.empty() ? 0u : 1u) << "state " << c.state;
    EXPECT_EQ(recorded(c.record), c.record.empty() ? 0 : 1) << "state " << c.state;
  }
  // States 0, 2 and 4 download, which without network says so on the main queue.
  bool settled = false;
  // Runs the sandbox until a marker posted after the presses has run, so the notices queued by the
  // presses have been shown.
  platform().mainQueue->post([&] { settled = true; });
  ASSERT_TRUE(sandbox_.runUntil([&] { return settled; }));
  EXPECT_EQ(sandbox_.notices().texts(Notice::Progress), std::vector<std::string>(3, "无网络连接"));

  QXLogCollect::sharedInstance().clearLogs();
  GameDetailModel model(kGamePage);
  model.setDownloadInfo(game({"http://portal/moon.ipa"}));
  // Pause still writes its record in state 0, with no download running.
  model.pressPause();
  EXPECT_EQ(recorded("btn_pause`xqy`42`3"), 1);
}

TEST_F(GameDetailModelTest, FavouriteByServerGameIdOnAGamePageElseByAddress) {
  auto& favorites = QXFavoriteManager::sharedInstance();
  // A game page with a server id stores a game favourite. A news page, or a game page without a
  // server id, stores the page address, and the added text names a different segment.
  struct Case {
    std::string page, serverGameID;
    bool byGame;
    std::string added;
  } cases[] = {
      {kGamePage, "42", true, "收藏成功！请在我的游戏->收藏->游戏 查看"},
      {kNewsPage, "42", false, "收藏成功！请在我的游戏->收藏->书签 查看"},
      {kGamePage, "", false, "收藏成功！请在我的游戏->收藏->书签 查看"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page + " " + c.serverGameID);
    // Checks whichever store the case expects: games by server id, or pages by address.
    auto held = [&] {
      return c.byGame ? favorites.hasGame(c.serverGameID) : favorites.hasPage(c.page);
    };
    QXLogCollect::sharedInstance().clearLogs();
    GameDetailModel model(c.page);
    model.setDownloadInfo(game({"http://portal/moon.ipa"}, c.serverGameID));
    EXPECT_FALSE(model.favoriteSelected());
    model.toggleFavorite();
    EXPECT_TRUE(model.favoriteSelected());
    EXPECT_TRUE(held());
    EXPECT_EQ(sandbox_.notices().texts(Notice::Progress).back(), c.added);
    EXPECT_EQ(recorded("btn_gm_collect`" + c.serverGameID + "``"), 1);

    // A new model finds the stored favourite, so favourite state lives in the shared manager, not
    // in the model.
    GameDetailModel reopened(c.page);
    reopened.setDownloadInfo(game({"http://portal/moon.ipa"}, c.serverGameID));
    EXPECT_TRUE(reopened.favoriteSelected()) << "the stored favourite selects it";
    reopened.toggleFavorite();
    EXPECT_FALSE(held());
    EXPECT_EQ(sandbox_.notices().texts(Notice::Progress).back(), "取消成功");
    // Removing a favourite writes no collect record, so the count stays at the 1 left by adding.
    EXPECT_EQ(recorded("btn_gm_collect`" + c.serverGameID + "``"), 1) << "only when selected";
  }
}

TEST_F(GameDetailModelTest, ShareTextNamesTheGameAndItsPackage) {
  GameDetailModel model(kGamePage);
  // An empty share text before the record.
  EXPECT_EQ(model.share(), "") << "nothing to share before the record";
  model.setDownloadInfo(game({"http://portal/moon.ipa"}));
  EXPECT_EQ(model.share(),
            "我在赞博游戏发现了一款好玩的游戏-月刃，一起来玩吧！快来下载哦 http://portal/moon.ipa");
  EXPECT_EQ(recorded("btn_gm_share`42``"), 1);
  // With only a publisher link the package url is empty, so the text ends right after its last
  // space.
  model.setDownloadInfo(game({"", "https://maker.example/moon"}));
  EXPECT_EQ(model.share(), "我在赞博游戏发现了一款好玩的游戏-月刃，一起来玩吧！快来下载哦 ");
}

}  // namespace
}  // namespace qx::test
