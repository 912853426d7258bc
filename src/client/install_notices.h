#pragma once
// Connects the global notifier to the install engine: each installation the device accepted
// shows "<name> 安装完成" and logs its install-success record (QXGlobalNotifier::installComplete);
// a refused one shows nothing.
// Attach and detach are called under the notifier's class lock (its start and stop).

namespace qx {

void attachInstallNotices();
void detachInstallNotices();

}  // namespace qx
