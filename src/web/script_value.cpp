/*
 * Turns values into script source text: the value is serialised to JSON, then the few sequences
 * that JSON allows but an inline script or an older parser would misread are escaped. scriptCall
 * and callbackIdLiteral both build on scriptLiteral.
 */
#include "web/script_value.h"

#include "base/value_json.h"

namespace qx {
namespace {

// JSON text holds these sequences only inside strings, so replacing them in the whole text keeps
// its meaning.
std::string escapeForScript(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    // Only the slash gets a backslash: "</" becomes "<\/", which a script string reads back as
    // "</".
    if (c == '<' && i + 1 < json.size() && json[i + 1] == '/') {
      out += "<\\/";
      ++i;
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      // U+2028 and U+2029 are the UTF-8 bytes E2 80 A8 and E2 80 A9; all three bytes are replaced
      // by the six-character escape.
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string scriptLiteral(const Value& value) { return escapeForScript(toJson(value)); }

std::string scriptCall(const std::string& function, const Value& argument) {
  return function + "(" + scriptLiteral(argument) + ")";
}

std::optional<std::string> callbackIdLiteral(const Value* callbackId) {
  // Null, maps and arrays are refused, so the literal is always a plain number or string.
  if (!callbackId || !(callbackId->isNumber() || callbackId->isString())) return std::nullopt;
  return scriptLiteral(*callbackId);
}

}  // namespace qx
