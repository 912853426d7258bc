/*
 * Reads the bundle's Info.plist once into a static that is never freed, and answers each query
 * with a string entry from it. An unreadable file leaves a null Value.
 */
#include "core/main_bundle.h"

#include "core/property_list.h"
#include "platform/platform.h"

namespace {

const qx::Value& infoDictionary() {
  // Initialising a function-local static is thread-safe in C++.
  static const qx::Value* info = new qx::Value(
      qx::readPropertyList(qx::platform().bundleDir / "Info.plist").value_or(qx::Value()));
  return *info;
}

std::optional<std::string> entry(const char* key) { return infoDictionary()[key].stringValue(); }

}  // namespace

std::optional<std::string> QXMainBundle::getIdentifier() { return entry("CFBundleIdentifier"); }

bool QXMainBundle::isSelfApp(const std::string& identifier) {
  // An absent identifier never equals the given string.
  return getIdentifier() == identifier;
}

std::optional<std::string> QXMainBundle::getVersion() {
  return entry("CFBundleShortVersionString");
}

std::optional<std::string> QXMainBundle::getVersionFullName() {
  auto shortVersion = getVersion();
  auto build = entry("CFBundleVersion");
  // When only the build "42" exists, the result is "42".
  if (!shortVersion || !build) return shortVersion ? shortVersion : build;
  if (*shortVersion == *build) return shortVersion;
  // Version "2.1" and build "305" give "2.1 rv:305".
  return *shortVersion + " rv:" + *build;
}

std::optional<std::string> QXMainBundle::getDisplayName() { return entry("CFBundleDisplayName"); }

qx::ScreenSize QXMainBundle::getScreenSize() { return qx::platform().device->screenSize(); }
