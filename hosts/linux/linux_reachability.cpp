/*
 * Works out internet reachability for the host. An override from KESTRIX_NETWORK, then from the
 * settings store, wins; otherwise the interfaces under /sys/class/net are scanned. A route watch
 * starts when the first handler is set and calls statusMayHaveChanged, which runs the handler
 * under handlerMutex_.
 */
#include "hosts/linux/linux_reachability.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/atomic_file.h"

namespace qx::linux_host {
namespace {

namespace fs = std::filesystem;

constexpr int kArphrdLoopback = 772;

std::string firstLine(const fs::path& file) {
  std::string text = readFile(file).value_or("");
  return text.substr(0, text.find('\n'));
}

bool isUp(const fs::path& dir) {
  std::string state = firstLine(dir / "operstate");
  // An interface whose operstate reads "unknown" counts as up only when its carrier file reads 1.
  return state == "up" || (state == "unknown" && firstLine(dir / "carrier") == "1");
}

bool isCellular(const fs::path& dir) {
  return dir.filename().string().starts_with("wwan") ||
         readFile(dir / "uevent").value_or("").find("DEVTYPE=wwan") != std::string::npos;
}

}  // namespace

std::optional<NetworkStatus> parseNetworkName(std::string_view name) {
  if (name == "none") return NetworkStatus::NotReachable;
  if (name == "mobile") return NetworkStatus::ViaMobile;
  if (name == "wifi") return NetworkStatus::ViaWiFi;
  return std::nullopt;
}

NetworkStatus interfaceStatus(const fs::path& netClassDir) {
  NetworkStatus best = NetworkStatus::NotReachable;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(netClassDir, ec)) {
    const fs::path& dir = entry.path();
    if (std::atoi(firstLine(dir / "type").c_str()) == kArphrdLoopback || !isUp(dir)) continue;
    // Any up interface that is not cellular means ViaWiFi and ends the scan; cellular ones only
    // raise the result to ViaMobile, so wwan0 plus eth0 gives ViaWiFi.
    if (!isCellular(dir)) return NetworkStatus::ViaWiFi;
    best = NetworkStatus::ViaMobile;
  }
  return best;
}

std::optional<NetworkStatus> LinuxReachability::overridden() const {
  if (const char* env = std::getenv("KESTRIX_NETWORK"))
    if (auto status = parseNetworkName(env)) return status;
  if (settings_) return parseNetworkName(settings_->getString(kNetworkOverrideSetting));
  return std::nullopt;
}

LinuxReachability::~LinuxReachability() {
  std::unique_ptr<RouteWatch> watch;
  {
    std::lock_guard lock(handlerMutex_);
    watch = std::move(watch_);
  }
  // Joined outside the lock: the watch's thread may be waiting for it.
}

void LinuxReachability::setChangeHandler(std::function<void()> handler) {
  std::lock_guard lock(handlerMutex_);
  handler_ = std::move(handler);
  if (handler_ && !watch_)
    watch_ = std::make_unique<RouteWatch>([this] { statusMayHaveChanged(); });
}

void LinuxReachability::statusMayHaveChanged() {
  std::lock_guard lock(handlerMutex_);
  if (handler_) handler_();
}

NetworkStatus LinuxReachability::internetStatus() const {
  // value_or evaluates its argument first, so the interfaces are scanned even when an override
  // applies.
  return overridden().value_or(interfaceStatus("/sys/class/net"));
}

}  // namespace qx::linux_host
