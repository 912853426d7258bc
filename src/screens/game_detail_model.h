#pragma once
// The game-detail screen's bottom bar: the one main button that fits the game's package state and
// follows its broadcasts, the pause button that stands in its place while the package downloads,
// the favourite (the game by its server game id on a game page, else the page by its address)
// and sharing. The page hands over the game's download record; until it does, every control but
// back is disabled and the main button has no title.
//
// Threads: main queue (state broadcasts reach it there through the browser core).
#include <functional>
#include <string>

#include "apps/download_record.h"

namespace qx {

class GameDetailModel {
 public:
  // Where the main button leads, by what the record holds.
  enum class LinkKind { None = 1, Package = 2, Publisher = 3, WebGame = 4 };
  // 1 the accent, 2 the plain button, 3 a finished look.
  enum class Style { Accent = 1, Plain = 2, Done = 3 };
  struct MainButton {
    std::string title;
    bool enabled = false;
    bool shown = true;  // false while downloading: the pause button stands there
    Style style = Style::Plain;
    bool operator==(const MainButton&) const = default;
  };
  static constexpr const char* kPauseTitle = "暂停";
  static constexpr const char* kShareFormat =
      "我在赞博游戏发现了一款好玩的游戏-%@，一起来玩吧！快来下载哦 %@";

  explicit GameDetailModel(std::string pageUrl) : pageUrl_(std::move(pageUrl)) {}

  // Opens an outside address with the system (store links, publishers' pages); by default the
  // platform's launcher.
  std::function<void(const std::string& url)> openWithSystem;
  // The controls changed.
  std::function<void()> changed;

  void setDownloadInfo(const QXDownloadRecordPtr& record);
  // A package state broadcast; only one for this record's identifier and version applies.
  void appStateChange(int state, const std::string& identifier, const std::string& version);

  LinkKind linkKind() const;
  int state() const { return state_; }
  MainButton mainButton() const;
  static MainButton mainButtonFor(LinkKind kind, int state);
  bool pauseShown() const { return record_ && !mainButton().shown; }
  bool favoriteEnabled() const { return record_ != nullptr; }
  bool favoriteSelected() const { return favoriteSelected_; }
  bool shareEnabled() const { return record_ != nullptr; }
  // A detail page of a game (rather than of news or a topic).
  bool isGamePage() const;

  void pressMain();
  void pressPause();
  void toggleFavorite();
  // The text to share; the host hands it on.
  std::string share() const;

 private:
  // Keyed by the server game id on a game page that has one, else by the page address.
  bool favoritesGame() const;
  std::string serverGameID() const;
  void act();
  void logMainPress() const;
  void open(const std::string& url, bool inWebBrowser) const;
  void notifyChanged() const;

  std::string pageUrl_;
  QXDownloadRecordPtr record_;
  int state_ = 0;
  bool favoriteSelected_ = false;
};

}  // namespace qx
