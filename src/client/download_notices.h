#pragma once
// The global notifier's place among the download engine's observers: a finished download becomes
// the status-bar notice and the download-success event record of QXGlobalNotifier. Attached and
// detached by QXGlobalNotifier::startNotifier()/stopNotifier() through the lifecycle hooks.

namespace qx {

void attachNotifierToDownloads();
void detachNotifierFromDownloads();

}  // namespace qx
