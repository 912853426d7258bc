// libFuzzer target: what a page hands the bridge. A fetched message queue is read as the pump
// reads it; every argument reaches a native operation as text, and a text argument goes back
// into a script as a literal that parses to the same text and can neither end the script element
// nor a line. The
// same bytes as a page address either read as an address or are refused.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/value_json.h"
#include "web/page_address.h"
#include "web/page_call.h"
#include "web/script_value.h"

namespace {

void checkLiteral(const qx::Value& value) {
  const std::string literal = qx::scriptLiteral(value);
  if (literal.find("</") != std::string::npos || literal.find('\n') != std::string::npos ||
      literal.find("\xE2\x80\xA8") != std::string::npos ||
      literal.find("\xE2\x80\xA9") != std::string::npos)
    std::abort();
  auto back = qx::parseJson(literal);
  if (!back || !(*back == value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto messages = qx::parseJson(text); messages && messages->isArray()) {
    for (const qx::Value& message : messages->array()) {
      (void)message["class"].asString();
      (void)message["method"].asString();
      const qx::Value* args = message.find("args");
      if (args == nullptr || !args->isMap()) continue;
      QXPageCall call;
      call.args = args->map();
      for (const auto& [key, value] : *call.args) {
        (void)call.text(key);
        (void)qx::callbackIdLiteral(&value);
        if (value.isString()) checkLiteral(value);
      }
    }
  }
  if (auto address = qx::parsePageAddress(text)) {
    if (address->scheme.empty() || address->port < 0) std::abort();
  }
  (void)qx::localFileOf(text);
  return 0;
}
