#pragma once
// Keys of the settings store that the application core owns or initialises.

namespace qx::settings {

inline constexpr const char* kEverLaunched = "everLaunched";
inline constexpr const char* kFirstLaunch = "firstLaunch";
inline constexpr const char* kVersionFullName = "versionFullName";
inline constexpr const char* kFirstLaunchAfterInstall = "firstLaunchAfterInstall";
inline constexpr const char* kUuidSelf = "UUID_SELF";
inline constexpr const char* kNotWifiRemind = "NotWifiRemind";
inline constexpr const char* kNotImageOpen = "NotImageOpen";

}  // namespace qx::settings
