#pragma once
// One message of a page as a native operation receives it: the message's "args" (with "webview",
// the id of the calling web view, added) or none, and the web view that sent it, which replies
// go to.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "platform/web_view.h"

struct QXPageCall {
  std::optional<qx::Map> args;
  std::shared_ptr<qx::WebView> webView;

  // The argument, or nothing when absent (or when the message had no args).
  const qx::Value* arg(std::string_view key) const { return args ? args->find(key) : nullptr; }
  // A text argument; numbers in their decimal form; anything else empty.
  std::string text(std::string_view key) const;
};

using QXPageMethod = std::function<void(const QXPageCall&)>;

// A text value as it is, a number as its decimal text, anything else empty.
std::string pageText(const qx::Value* value);
