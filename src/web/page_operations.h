#pragma once
// The page operations of "KestrixClient", one function each; QXApiBridgeManager::pageMethods
// names them. Main queue.

#include "web/page_call.h"

namespace qx::page {

// Packages (page_package_operations.cpp).
void downloadApp(const QXPageCall& call);
void installApp(const QXPageCall& call);
void getPackageState(const QXPageCall& call);
void stopDownloadTask(const QXPageCall& call);
void resumeDownloadTask(const QXPageCall& call);
void startupNativeApp(const QXPageCall& call);
void getInstalledAppsAsync(const QXPageCall& call);
void getCurDownloadingTasksAsync(const QXPageCall& call);
void setCurrentDownloadInfo(const QXPageCall& call);

// Values, notices and the screen (page_value_operations.cpp).
void setCacheString(const QXPageCall& call);
void getCacheString(const QXPageCall& call);
void setSessionString(const QXPageCall& call);
void getSessionString(const QXPageCall& call);
void getImgCacheDir(const QXPageCall& call);
void showMessage(const QXPageCall& call);
void setNavigationTitle(const QXPageCall& call);
void addStat(const QXPageCall& call);

}  // namespace qx::page
