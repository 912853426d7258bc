#pragma once
// The results of the virtual device's install(): 0 or one of these negative codes. Whatever the
// code, a failed installation leaves the device as it was.

namespace qx::linux_host {

enum InstallCode : int {
  kInstallOk = 0,
  kInstallUnreadable = -1,     // the package file is missing or cannot be read
  kInstallCorrupt = -2,        // not a zip archive, truncated, bad checksums, conflicting entries,
                               // encrypted or unsupported compression
  kInstallNoApplication = -3,  // no single Payload/<Name>.app with an Info.plist
  kInstallBadInfo = -4,        // Info.plist unreadable, or no valid CFBundleIdentifier
  kInstallUnsafeEntry = -5,    // an entry would leave its directory (.., absolute), is a link,
                               // or has a name the device cannot hold
  kInstallTooLarge = -6,       // declared sizes or entry count beyond the device's limits
  kInstallNoSpace = -7,        // not enough free space for the unpacked application
  kInstallDeviceError = -8,    // the device directory could not be written
};

}  // namespace qx::linux_host
