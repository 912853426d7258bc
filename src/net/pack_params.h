#pragma once
// The distribution parameters packaged with the client (bundle resource "QXGameConfig.ini").
// The table is read on first use and held as long as the client's services; a missing or
// unreadable file leaves it empty for that long. Callable from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "net/pack_params_file.h"

class QXPackParams {
 public:
  // The table, read from the bundle on the first call.
  static const qx::PackParams& packParamsDictionary();
  static std::optional<std::string> getPackParamWithKey(std::string_view key);
  // "channelId" when present and non-empty, else "KD_18".
  static std::string packChannelId();
};
