/*
 * Holds the run-time switches behind one mutex: the setters replace the throttle, the single
 * planned drop and the per-path rules, while the request side consumes them through shapingFor and
 * takeRule, which count down and discard a drop or rule once its uses are spent.
 */
#include "switches.h"

namespace qx::portal {

void Switches::setThrottle(std::uint64_t bytesPerSecond) {
  std::lock_guard lock(mutex_);
  bytesPerSecond_ = bytesPerSecond;
}

void Switches::dropAfter(std::uint64_t bytes, int times, const std::string& pathPrefix) {
  std::lock_guard lock(mutex_);
  // A non-positive count cancels the planned drop; only one drop is planned at a time, so a new
  // call replaces the old one.
  if (times <= 0) {
    drop_.reset();
  } else {
    drop_ = Drop{bytes, times, pathPrefix};
  }
}

void Switches::setRule(const std::string& path, PathRule rule) {
  std::lock_guard lock(mutex_);
  rules_[path] = std::move(rule);
}

void Switches::clearRule(const std::string& path) {
  std::lock_guard lock(mutex_);
  rules_.erase(path);
}

void Switches::reset() {
  std::lock_guard lock(mutex_);
  bytesPerSecond_ = 0;
  drop_.reset();
  rules_.clear();
}

TransferShaping Switches::shapingFor(const std::string& path) {
  std::lock_guard lock(mutex_);
  TransferShaping shaping{bytesPerSecond_, std::nullopt};
  // An empty prefix matches every path, e.g. dropAfter(1000, 2) cuts the next two transfers at
  // 1000 bytes and then clears itself.
  if (drop_ && path.rfind(drop_->prefix, 0) == 0) {
    shaping.dropAfter = drop_->bytes;
    if (--drop_->times == 0) drop_.reset();
  }
  return shaping;
}

std::optional<PathRule> Switches::takeRule(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = rules_.find(path);
  if (it == rules_.end()) return std::nullopt;
  PathRule rule = it->second;
  // A non-positive times never counts down, so such a rule applies to every answer; times 1 is
  // erased after this use.
  if (it->second.times > 0 && --it->second.times == 0) rules_.erase(it);
  return rule;
}

}  // namespace qx::portal
