#pragma once
// The state of a game package as pages and buttons show it.

#include <cstdint>

enum QXPackageState : std::int32_t {
  QXPackageStateNotDownloaded = 0,
  QXPackageStateInstalled = 1,       // this version or newer, can be opened
  QXPackageStateOlderInstalled = 2,  // no package of this version on the device
  QXPackageStateDownloading = 3,
  QXPackageStatePaused = 4,          // paused or failed
  QXPackageStateReady = 5,           // package downloaded, ready to install
  QXPackageStateOlderAndReady = 6,   // older version installed, package of this one here
  QXPackageStateInstalling = 7,      // nothing installed before
  QXPackageStateInstallingOver = 8,  // over an installed version
  QXPackageStateUninstalling = 9,
  QXPackageStateInstalledNoOpen = 10,  // installed but cannot be opened
};
