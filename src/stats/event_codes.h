#pragma once
// The catalogue of every statistics record the client writes, each defined once by name. A record
// is a text of backquote-separated fields, the first naming the event; the count of backquotes is
// fixed per record, trailing empty fields included. "%@" takes a text, "%d" a number; records are
// filled with qx::formatRecord (event_record.h) or QXLogCollect::addLogWithFormat.

#include <string_view>

namespace qx::events {

using Record = std::string_view;

// Start, life cycle and environment.
inline constexpr Record kActivate = "activate`%@`%@`%@";                // IMEI, IMSI, MAC address
inline constexpr Record kBaseInformation = "baseinformation`%@`%@`%@";  // model, system, screen
inline constexpr Record kStartup = "startup```";
inline constexpr Record kUsingTime = "usingtime`%@``";  // whole seconds active
inline constexpr Record kNetwork = "network`%@`%@`%@";  // type, carrier, whole seconds
inline constexpr Record kBreakdown = "breakdown```";
inline constexpr Record kDownSuccess = "downsuccess`%@``";        // server game id
inline constexpr Record kInstallSuccess = "installsuccess`%@``";  // server game id
inline constexpr Record kGameList = "gamelist`%@`%@`";      // game ids joined by "_", their number
inline constexpr Record kOpenFailed = "openfailed`%@`%@`";  // game ids each followed by "_", number
inline constexpr Record kAppList = "applist`%@``";          // name_identifier_version joined by "|"

// Main window.
inline constexpr Record kTabBottomRecommend = "tab_vexa`tj``";
inline constexpr Record kTabBottomCategory = "tab_vexa`fl``";
inline constexpr Record kTabBottomRanking = "tab_vexa`ph``";
inline constexpr Record kTabBottomSearch = "tab_vexa`ss``";
inline constexpr Record kTabBottomForum = "tab_vexa`sq``";
inline constexpr Record kTabTopPortal = "tab_vexa`%@``";            // source "1" tap, "0" drag
inline constexpr Record kTabTopMyGames = "tab_mygame`%@``";         // source
inline constexpr Record kTabTopDownloads = "tab_downmanager`%@``";  // source
inline constexpr Record kBtnSetting = "btn_setting```";
inline constexpr Record kBtnAbout = "btn_about```";

// My games; game id and "3".
inline constexpr Record kTabMyGamesGames = "tab_mygame`yx``";
inline constexpr Record kTabMyGamesUpgradable = "tab_mygame`ksj``";
inline constexpr Record kTabMyGamesFavourites = "tab_mygame`sc``";
inline constexpr Record kBtnMgClassifyView = "btn_mg_classifyview```";
inline constexpr Record kBtnMgClick = "btn_mg_click`%@`%@`";
inline constexpr Record kBtnMgOpen = "btn_mg_open`%@`%@`";
inline constexpr Record kBtnMgUninstall = "btn_mg_uninstall`%@`%@`";
inline constexpr Record kBtnMgStrategy = "btn_mg_strategy`%@`%@`";
inline constexpr Record kBtnMgBbs = "btn_mg_bbs`%@`%@`";
inline constexpr Record kBtnMgGame = "btn_mg_game`%@`%@`";

// Upgrades; server game id and "3".
inline constexpr Record kTabUpgradeUpgradable = "tab_mygame`ksj`ksj`";
inline constexpr Record kTabUpgradeIgnored = "tab_mygame`ksj`yhl`";
inline constexpr Record kBtnMgUpgradeAll = "btn_mg_upgradeall```";
inline constexpr Record kBtnMgUpgrade = "btn_mg_upgrade`%@`%@`";
inline constexpr Record kBtnMgIgnore = "btn_mg_ignore`%@`%@`";
inline constexpr Record kBtnMgUnignore = "btn_mg_unignore```";

// Favourites: "yx" the games list, "shq" the pages list.
inline constexpr Record kTabFavouriteGames = "tab_mygame`sc`yx`";
inline constexpr Record kTabFavouritePages = "tab_mygame`sc`shq`";
inline constexpr Record kBtnMgEditGames = "btn_mg_edit`yx``";
inline constexpr Record kBtnMgEditPages = "btn_mg_edit`shq``";
inline constexpr Record kBtnMgSelectAllGames = "btn_mg_selectall`yx``";
inline constexpr Record kBtnMgSelectAllPages = "btn_mg_selectall`shq``";
inline constexpr Record kBtnMgCancelGames = "btn_mg_cancel`yx``";
inline constexpr Record kBtnMgCancelPages = "btn_mg_cancel`shq``";

// Download manager: "xzz" the downloading list, "yxz" the downloaded list.
inline constexpr Record kTabDownloading = "tab_downmanager`xzz``";
inline constexpr Record kTabDownloaded = "tab_downmanager`yxz``";
inline constexpr Record kBtnDmEditDownloading = "btn_dm_edit`xzz``";
inline constexpr Record kBtnDmEditDownloaded = "btn_dm_edit`yxz``";
inline constexpr Record kBtnDmSelectAllDownloading = "btn_dm_selectall`xzz``";
inline constexpr Record kBtnDmSelectAllDownloaded = "btn_dm_selectall`yxz``";
inline constexpr Record kBtnDmPauseRow = "btn_dm_pause`mr`%@`";        // server game id
inline constexpr Record kBtnDmContinueRow = "btn_dm_continue`mr`%@`";  // server game id
inline constexpr Record kBtnDmContinueAll = "btn_dm_continue`bj``";
inline constexpr Record kBtnDmPauseAll = "btn_dm_pause`bj``";
inline constexpr Record kBtnDmDeleteDownloading = "btn_dm_delete`xzz`%d`";  // marked rows
inline constexpr Record kBtnDmInstall = "btn_dm_install`%@``";              // server game id
inline constexpr Record kBtnDmDeleteDownloaded = "btn_dm_delete`yxz``";

// Web browser (the blank after "btn_community" belongs to the code) and game-detail page.
inline constexpr Record kBtnCommunityBackward = "btn_community _backward```";
inline constexpr Record kBtnCommunityForward = "btn_community _forward```";
inline constexpr Record kBtnCommunityRefresh = "btn_community _refresh```";
inline constexpr Record kBtnCommunityStop = "btn_community _stop```";
inline constexpr Record kBtnCommunityCollect = "btn_community _collect```";
inline constexpr Record kBtnCommunityQuit = "btn_community _quit```";
inline constexpr Record kBtnDetailDown = "btn_down`xqy`%@`%@";  // server game id, "3"
inline constexpr Record kBtnDetailOpen = "btn_open`xqy`%@`%@";
inline constexpr Record kBtnDetailUpgrade = "btn_upgrade`xqy`%@`%@";
inline constexpr Record kBtnDetailPause = "btn_pause`xqy`%@`%@";
inline constexpr Record kBtnDetailContinue = "btn_continue`xqy`%@`%@";
inline constexpr Record kBtnDetailInstall = "btn_install`xqy`%@`%@";
inline constexpr Record kBtnDetailAppStore = "btn_gotoappstore`xqy`%@`%@";
inline constexpr Record kBtnDetailEnterGame = "btn_entergame`xqy`%@`%@";
inline constexpr Record kBtnGmCollect = "btn_gm_collect`%@``";  // server game id
inline constexpr Record kBtnGmShare = "btn_gm_share`%@``";      // server game id

// Search, settings and guide.
inline constexpr Record kBtnSearch = "btn_search`%@``";  // the search text
inline constexpr Record kBtnSettingClearCache = "btn_setting_clearcache```";
inline constexpr Record kBtnSettingCheck = "btn_setting_check```";
inline constexpr Record kBtnSettingWifiRemindOn = "btn_setting_wifiremind`on``";
inline constexpr Record kBtnSettingWifiRemindOff = "btn_setting_wifiremind`off``";
inline constexpr Record kBtnSettingNoPictureOn = "btn_setting_nopicture`on``";
inline constexpr Record kBtnSettingNoPictureOff = "btn_setting_nopicture`off``";
inline constexpr Record kGuideLeftEarly = "guide`1``";
inline constexpr Record kGuideLeftOnLast = "guide`0``";

// The constant that closes many records.
inline constexpr std::string_view kThree = "3";

}  // namespace qx::events
