/*
 * Gathers the host's device identity in the constructor: the MAC address of the first usable
 * network interface, a hashed identifier from the machine id, and names from uname.
 */
#include "hosts/linux/linux_device.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/atomic_file.h"
#include "hosts/linux/sha1.h"

namespace qx::linux_host {
namespace {

std::string formatMac(const unsigned char* bytes) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2],
                bytes[3], bytes[4], bytes[5]);
  return text;
}

std::string trimmed(std::string text) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
  text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
  return text;
}

}  // namespace

std::string firstMacAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // Only AF_PACKET entries carry link-layer addresses; loopback interfaces and entries without
    // an address are skipped.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET ||
        (entry->ifa_flags & IFF_LOOPBACK))
      continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_halen != 6) continue;
    // An all-zero address is skipped as well.
    if (std::all_of(link->sll_addr, link->sll_addr + 6, [](unsigned char b) { return b == 0; }))
      continue;
    return formatMac(link->sll_addr);
  }
  return {};
}

std::string machineDeviceIdentifier() {
  std::string id;
  // The first file whose trimmed contents are non-empty wins. When all three are missing or blank,
  // only the salt is hashed, so the identifier is still 40 hex digits but is the same on every
  // such machine.
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id", "/etc/hostname"}) {
    id = trimmed(readFile(file).value_or(""));
    if (!id.empty()) break;
  }
  // Salted so that the portal never sees the machine id itself.
  return sha1Hex("kestrix-device:" + id);
}

LinuxDevice::LinuxDevice(ScreenSize screen)
    : mac_(firstMacAddress()), identifier_(machineDeviceIdentifier()), screen_(screen) {
  utsname names{};
  // If uname fails, model, name and version stay empty; sysname "Linux" with machine "x86_64"
  // gives the name "Linux x86_64".
  if (::uname(&names) == 0) {
    model_ = names.sysname;
    name_ = std::string(names.sysname) + " " + names.machine;
    version_ = names.release;
  }
}

}  // namespace qx::linux_host
