/*
 * Drives the game-detail bottom bar from a download record and an integer package state.
 * setDownloadInfo stores the record and looks up its state and favourite status. appStateChange
 * then follows state broadcasts for the same identifier and version. mainButton maps the link kind
 * and state to a title, enabled flag, visibility and style. pressMain acts on the same
 * classification: it logs, then downloads, opens, installs or opens an outside address. Favourites
 * are added to or removed from the shared favourite manager. Each change reaches the host through
 * the optional changed callback.
 */
#include "screens/game_detail_model.h"

#include <optional>

#include "base/log.h"
#include "personal/favorite_manager.h"
#include "platform/platform.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"
#include "web/browser.h"
#include "web/package_state.h"
#include "web/util_page_app.h"
#include "web/util_url.h"

namespace qx {
namespace {

// Sent as the second field of every detail-button log record.
constexpr const char* kDetailChannel = "3";  // the detail screen, in the main button's records

std::string textOf(const QXDownloadRecord::Text& field) { return field.get().value_or(""); }

std::string schemeOf(const std::string& url) {
  auto colon = url.find(':');
  return colon == std::string::npos ? "" : url.substr(0, colon);
}

bool isWebAddress(const std::string& url) {
  auto scheme = schemeOf(url);
  return scheme == "http" || scheme == "https";
}

// Addresses from pages open only as web pages or store links (the latter as their web page);
// anything else, a local file or another application's scheme, stays closed.
std::optional<std::string> outsideAddress(const std::string& url) {
  if (isWebAddress(url)) return url;
  // Keeps everything from the first colon on and puts "http" in front of it, so whatever the store
  // scheme was, the rest of the address is unchanged.
  if (QXUtilURL::isItmsUrl(url)) return "http" + url.substr(schemeOf(url).size());
  return std::nullopt;
}

// Fills at most two "%@" placeholders from left to right, first with `first` and then with
// `second`. A format with no placeholders is returned unchanged.
std::string filled(std::string format, const std::string& first, const std::string& second) {
  for (const std::string* value : {&first, &second}) {
    auto at = format.find("%@");
    if (at != std::string::npos) format.replace(at, 2, *value);
  }
  return format;
}

}  // namespace

// A null record is ignored, so the controls stay disabled. record_ must be set before
// favoritesGame runs, because serverGameID reads it to choose the favourite key.
void GameDetailModel::setDownloadInfo(const QXDownloadRecordPtr& record) {
  if (!record) return;
  record_ = record;
  state_ = QXUtilPageApp::getStateWithGameID(textOf(record->gameID), textOf(record->versionString),
                                             textOf(record->identifier));
  auto& favorites = QXFavoriteManager::sharedInstance();
  favoriteSelected_ =
      favoritesGame() ? favorites.hasGame(serverGameID()) : favorites.hasPage(pageUrl_);
  notifyChanged();
}

// Broadcasts that arrive before a record, or that are for another identifier or version, are
// dropped.
void GameDetailModel::appStateChange(int state, const std::string& identifier,
                                     const std::string& version) {
  if (!record_ || identifier != textOf(record_->identifier) ||
      version != textOf(record_->versionString))
    return;
  state_ = state;
  notifyChanged();
}

// Precedence is package url, then publisher url, then web game url. A record holding both a
// package url and a web game url is a Package.
GameDetailModel::LinkKind GameDetailModel::linkKind() const {
  if (!record_) return LinkKind::None;
  if (!textOf(record_->url).empty()) return LinkKind::Package;
  if (!textOf(record_->publishUrl).empty()) return LinkKind::Publisher;
  if (!textOf(record_->webGameUrl).empty()) return LinkKind::WebGame;
  return LinkKind::None;
}

GameDetailModel::MainButton GameDetailModel::mainButton() const {
  if (!record_) return {};
  return mainButtonFor(linkKind(), state_);
}

// Only the Package kind depends on state. Downloading hides the main button, which is what makes
// pauseShown true. Any state not listed, including not downloaded, gives an enabled "下载".
GameDetailModel::MainButton GameDetailModel::mainButtonFor(LinkKind kind, int state) {
  using S = Style;
  switch (kind) {
    case LinkKind::None:
      return {"即将开放", false};
    case LinkKind::Publisher:
      return {"去官方", true};
    case LinkKind::WebGame:
      return {"进入游戏", true, true, S::Accent};
    case LinkKind::Package:
      break;
  }
  switch (state) {
    case QXPackageStateInstalled:
      return {"打开", true, true, S::Accent};
    case QXPackageStateOlderInstalled:
    case QXPackageStateOlderAndReady:
      return {"升级", true};
    case QXPackageStateDownloading:
      return {"", true, false};
    case QXPackageStatePaused:
      return {"继续", true};
    case QXPackageStateReady:
      return {"安装", true, true, S::Accent};
    case QXPackageStateInstalling:
      return {"安装中", false};
    case QXPackageStateInstallingOver:
      return {"升级中", false};
    case QXPackageStateUninstalling:
      return {"卸载中", false};
    case QXPackageStateInstalledNoOpen:
      return {"已安装", false, true, S::Done};
    default:
      return {"下载", true};
  }
}

bool GameDetailModel::isGamePage() const {
  return pageUrl_.find("netgamedetail.html") != std::string::npos ||
         pageUrl_.find("sipgamedetail.html") != std::string::npos;
}

// In the Package case logging comes before act. act never changes state_ itself, so the log
// records the state the user pressed. A later broadcast brings the new state. Only the Package
// case notifies directly.
void GameDetailModel::pressMain() {
  const std::string game = serverGameID();
  switch (linkKind()) {
    case LinkKind::WebGame:
      QXLogCollect::addLogWithFormat(events::kBtnDetailEnterGame, {game, kDetailChannel});
      open(textOf(record_->webGameUrl), true);
      break;
    case LinkKind::Publisher:
      QXLogCollect::addLogWithFormat(events::kBtnDetailAppStore, {game, kDetailChannel});
      open(textOf(record_->publishUrl), false);
      break;
    case LinkKind::Package:
      logMainPress();
      act();
      notifyChanged();
      break;
    case LinkKind::None:
      break;
  }
}

// States not listed here, such as downloading or installing, do nothing. Pausing goes through
// pressPause instead.
void GameDetailModel::act() {
  switch (state_) {
    case QXPackageStateNotDownloaded:
    case QXPackageStateOlderInstalled:
    case QXPackageStatePaused:
      QXUtilPageApp::downloadAPP(record_);
      break;
    case QXPackageStateInstalled:
      QXUtilPageApp::openApp(textOf(record_->identifier));
      break;
    case QXPackageStateReady:
    case QXPackageStateOlderAndReady:
      QXUtilPageApp::installPkgWithGameID(textOf(record_->gameID));
      break;
    default:
      break;
  }
}

// States with no record type return before logging, so for example a press while installing is not
// recorded.
void GameDetailModel::logMainPress() const {
  events::Record format;
  switch (state_) {
    case QXPackageStateNotDownloaded:
      format = events::kBtnDetailDown;
      break;
    case QXPackageStateInstalled:
      format = events::kBtnDetailOpen;
      break;
    case QXPackageStateOlderInstalled:
      format = events::kBtnDetailUpgrade;
      break;
    case QXPackageStateDownloading:
      format = events::kBtnDetailPause;
      break;
    case QXPackageStatePaused:
      format = events::kBtnDetailContinue;
      break;
    case QXPackageStateReady:
    case QXPackageStateOlderAndReady:
      format = events::kBtnDetailInstall;
      break;
    default:
      return;
  }
  QXLogCollect::addLogWithFormat(format, {serverGameID(), kDetailChannel});
}

// Anything outsideAddress rejects is only logged. A rewritten store link still goes to the system,
// because isWebAddress checks the original url rather than the rewritten address. The in-app web
// browser is used only when asked for, for http(s) addresses that are not iTunes links.
void GameDetailModel::open(const std::string& url, bool inWebBrowser) const {
  auto address = outsideAddress(url);
  if (!address) {
    logLine("game detail: " + url + " is no web page or store link; not opened");
    return;
  }
  // Store pages go to the system, as the browsers send them.
  if (inWebBrowser && isWebAddress(url) && !QXUtilURL::isItunesUrl(url)) {
    QXBrowser::sharedInstance().openWebBrowser(*address);
  } else if (openWithSystem) {
    openWithSystem(*address);
  } else {
    platform().launcher->openURL(*address);
  }
}

void GameDetailModel::pressPause() {
  if (!record_) return;
  QXUtilPageApp::pauseApp(record_);
  QXLogCollect::addLogWithFormat(events::kBtnDetailPause, {serverGameID(), kDetailChannel});
  notifyChanged();
}

// The flag is flipped first, and its new value chooses between adding and removing. The favourite
// always stores the page address. A game favourite also carries the record, and an empty display
// name falls back to kUntitled. Only adding is logged.
void GameDetailModel::toggleFavorite() {
  if (!record_) return;
  favoriteSelected_ = !favoriteSelected_;
  auto& favorites = QXFavoriteManager::sharedInstance();
  const bool game = favoritesGame();
  if (favoriteSelected_) {
    QXFavorite favorite;
    favorite.url = pageUrl_;
    auto name = textOf(record_->displayName);
    favorite.title = name.empty() ? QXFavorite::kUntitled : name;
    favorite.createDate = Date{platform().clock->wallSeconds()};
    if (game) {
      favorite.downloadRecord = record_;
      favorites.addGame(favorite);
    } else {
      favorites.addPage(favorite);
    }
    platform().notices->showProgress(game ? "收藏成功！请在我的游戏->收藏->游戏 查看"
                                          : "收藏成功！请在我的游戏->收藏->书签 查看");
    QXLogCollect::addLogWithFormat(events::kBtnGmCollect, {serverGameID()});
  } else {
    if (game) {
      favorites.removeGameWithServerGameID(serverGameID());
    } else {
      favorites.removePageWithUrl(pageUrl_);
    }
    platform().notices->showProgress("取消成功");
  }
  notifyChanged();
}

// The share is logged here, even though the host decides whether to send the text. The display
// name fills the first placeholder and the package url the second.
std::string GameDetailModel::share() const {
  if (!record_) return "";
  QXLogCollect::addLogWithFormat(events::kBtnGmShare, {serverGameID()});
  return filled(kShareFormat, textOf(record_->displayName), textOf(record_->url));
}

// A game page whose record has no server game id falls back to keying by page address.
bool GameDetailModel::favoritesGame() const { return isGamePage() && !serverGameID().empty(); }

std::string GameDetailModel::serverGameID() const {
  return record_ ? textOf(record_->serverGameID) : "";
}

void GameDetailModel::notifyChanged() const {
  if (changed) changed();
}

}  // namespace qx
