// The download engine's queue file "downloading.cfg".
#include "apps/download_engine.h"

void QXDownloadEngine::updateDownloadingCfg() { list_.write(); }

void QXDownloadEngine::updateDownloadingCfgAysn() {
  engineTaskQueue().background([this] { list_.writeAndFold(); });
}

std::optional<QXDownloadEngine::Records> QXDownloadEngine::loadDownloadingCfg() {
  return list_.load();
}

void QXDownloadEngine::loadDownloadingCfgAysn() {
  engineTaskQueue().background([this] { loadDownloadingCfg(); });
}

// Resumes the list's record of each gameID of the file: the object that screens and pages
// already hold, not a second copy read from the file.
void QXDownloadEngine::loadDownloadingCfgToDownload() {
  auto loaded = loadDownloadingCfg();
  if (!loaded) return;
  for (const auto& record : *loaded) resumeWithGameID(record->gameID.get());
}

void QXDownloadEngine::loadDownloadingCfgToDownloadAysn() {
  engineTaskQueue().background([this] { loadDownloadingCfgToDownload(); });
}
