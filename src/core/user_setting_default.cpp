/*
 * Settles the run's launch flags and hands out the client's UUID, all kept in the platform's
 * settings store. initializeSetting compares the stored "ever launched" flag and the stored
 * version full name with the present state, then records both first-launch flags. The two query
 * methods only read those flags back. getUUID creates the UUID lazily on first request and stores
 * it.
 */
#include "core/user_setting_default.h"

#include <mutex>

#include "core/main_bundle.h"
#include "core/setting_keys.h"
#include "core/util_device.h"
#include "platform/platform.h"

namespace {
qx::SettingsStore& store() { return *qx::platform().settings; }
}  // namespace

void initializeSetting() {
  using namespace qx::settings;
  if (store().getBool(kEverLaunched)) {
    store().set(kFirstLaunch, false);
  } else {
    store().set(kEverLaunched, true);
    store().set(kFirstLaunch, true);
  }
  auto fullName = QXMainBundle::getVersionFullName();
  if (store().get(kVersionFullName).stringValue() == fullName) {
    store().set(kFirstLaunchAfterInstall, false);
  } else {
    // When the bundle reports no full name, an empty value is stored in its place.
    store().set(kVersionFullName, fullName ? qx::Value(*fullName) : qx::Value());
    store().set(kFirstLaunchAfterInstall, true);
  }
}

bool QXUserSettingDefault::isFirstLaunch() { return store().getBool(qx::settings::kFirstLaunch); }

bool QXUserSettingDefault::isFirstLaunchAfterVersionChanged() {
  return store().getBool(qx::settings::kFirstLaunchAfterInstall);
}

std::string QXUserSettingDefault::getUUID() {
  // Serialises the check and the creation, so two threads asking at once get one UUID.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::string uuid = store().getString(qx::settings::kUuidSelf);
  // An empty stored string counts as absent, so a blank UUID is replaced by a fresh one.
  if (uuid.empty()) {
    uuid = QXUtilDevice::createUUID();
    store().set(qx::settings::kUuidSelf, uuid);
  }
  return uuid;
}
