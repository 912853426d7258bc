#pragma once
// What the screen-model tests share: reading the statistics records and the notices a model gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hosts/linux/linux_reachability.h"
#include "stats/log_collect.h"
#include "support/sandbox_platform.h"

namespace qx::test {

// How often the record was written since the collector was created.
inline std::int64_t recorded(const std::string& record) {
  auto logs = QXLogCollect::sharedInstance().logs();
  auto found = logs.find(record);
  return found == logs.end() ? 0 : found->second;
}

inline std::vector<std::string> noticesOf(SandboxPlatform& sandbox,
                                          linux_host::NoticeRecord::Kind kind) {
  return sandbox.notices().texts(kind);
}

// Whether the notice shows (notices reach the platform through the main queue).
inline bool noticeShows(SandboxPlatform& sandbox, linux_host::NoticeRecord::Kind kind,
                        const std::string& text) {
  return sandbox.runUntil([&] {
    auto texts = sandbox.notices().texts(kind);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  });
}

// "none", "mobile" or "wifi".
inline void setNetwork(const std::string& name) {
  platform().settings->set(linux_host::kNetworkOverrideSetting, name);
}

}  // namespace qx::test
