/*
 * Loads the client's bundled distribution parameters once and answers lookups on them.
 * readBundledParams reads the whole file and hands its text to parsePackParams. BundledParams runs
 * that read when the services container first builds it. packParamsDictionary, getPackParamWithKey
 * and packChannelId all go through that one held table.
 */
#include "net/pack_params.h"

#include <fstream>
#include <sstream>

#include "core/services.h"
#include "platform/platform.h"

namespace {

constexpr char kDefaultChannel[] = "KD_18";

qx::PackParams readBundledParams() {
  std::ifstream in(qx::platform().bundleDir / "QXGameConfig.ini", std::ios::binary);
  // A file that cannot be opened gives an empty table, so every lookup then reports absent and the
  // channel falls back to the default.
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return qx::parsePackParams(text.str());
}

// Read once per Services: the bundle does not change while the client runs.
struct BundledParams {
  qx::PackParams params = readBundledParams();
};

}  // namespace

const qx::PackParams& QXPackParams::packParamsDictionary() {
  return qx::services().shared<BundledParams>([] { return new BundledParams(); })->params;
}

std::optional<std::string> QXPackParams::getPackParamWithKey(std::string_view key) {
  const qx::PackParams& params = packParamsDictionary();
  // The map's plain std::less ordering only looks up std::string keys, so the view is copied into
  // one.
  auto found = params.find(std::string(key));
  if (found == params.end()) return std::nullopt;
  return found->second;
}

std::string QXPackParams::packChannelId() {
  auto channel = getPackParamWithKey("channelId");
  // An empty value counts as missing: a "channelId=" line in the file still yields the default.
  return channel && !channel->empty() ? *channel : kDefaultChannel;
}
