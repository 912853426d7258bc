/*
 * Maps the page operation names to the handlers in qx::page and keeps two helpers for those
 * handlers. One stores a page's game category in the category database. The other strips the stat
 * record separators from text.
 */
#include "web/api_bridge_manager.h"

#include "data/app_cate_record.h"
#include "data/cate_record_dao.h"
#include "web/page_game_info.h"
#include "web/page_operations.h"

QXBridgeClassTable::Methods QXApiBridgeManager::pageMethods() {
  using namespace qx::page;
  // The last two names are accepted and do nothing.
  auto nothing = [](const QXPageCall&) {};
  return {
      {"downloadApp:", downloadApp},
      {"installApp:", installApp},
      {"getPackageState:", getPackageState},
      {"stopDownloadTask:", stopDownloadTask},
      {"resumeDownloadTask:", resumeDownloadTask},
      {"startupNativeApp:", startupNativeApp},
      {"getInstalledAppsAsync:", getInstalledAppsAsync},
      {"getCurDownloadingTasksAsync:", getCurDownloadingTasksAsync},
      {"setCacheString:", setCacheString},
      {"getCacheString:", getCacheString},
      {"setSessionString:", setSessionString},
      {"getSessionString:", getSessionString},
      {"getImgCacheDir:", getImgCacheDir},
      {"showMessage:", showMessage},
      {"setCurrentDownloadInfo:", setCurrentDownloadInfo},
      {"setNavigationTitle:", setNavigationTitle},
      {"addStat:", addStat},
      {"setEnableTouchScrollForHomeScreenViewPager:", nothing},
      {"showSearchDialog:", nothing},
  };
}

void QXApiBridgeManager::updateCateToLocal(const std::string& identifier, const qx::Map& game) {
  for (const char* key : {"categoryId", "category", "gameId", "gameType"}) {
    // Any one of the four keys missing stores nothing, so a partial game map never overwrites a
    // stored category.
    if (!game.find(key)) return;
  }
  // An empty identifier would key a record to nothing, so it is refused.
  if (identifier.empty()) return;
  QXAppCateRecord record;
  record.identifier = identifier;
  record.cateID = pageText(game.find("categoryId"));
  record.cateName = pageText(game.find("category"));
  record.appID = pageText(game.find("gameId"));
  const qx::Value* type = game.find("gameType");
  // The type may arrive as text or as a number; for example, "12" gives 12, and text that is not a
  // number gives 0.
  record.appType = static_cast<std::int32_t>(type->isString() ? std::atoi(type->asString().c_str())
                                                              : type->asInt());
  QXCateRecordDao::sharedCateRecordDao().insertOrUpdateWithRecord(record);
}

std::string QXApiBridgeManager::cleanStatText(const std::string& text) {
  std::string clean;
  for (char c : text) {
    // Drops each separator character wherever it appears; for example, "a=b`c\n" becomes "abc".
    if (c != '`' && c != '\n' && c != '\r' && c != '=') clean += c;
  }
  return clean;
}
