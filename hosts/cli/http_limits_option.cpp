/*
 * Reads KESTRIX_HTTP_LIMITS into a copy of the current HTTP limits, splitting it on commas and '='
 * and passing each name to a fixed table of setters. The copy is installed only after every pair
 * has parsed, so one bad pair leaves the limits unchanged.
 */
#include "hosts/cli/http_limits_option.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "net/http/http_request.h"

namespace qx::cli {
namespace {

using Setter = std::function<void(HttpLimits&, double)>;

// A static table keyed by option name; std::less<> lets find() take a string_view without building
// a string. Setters truncate the double to the field's integer type where the field needs one.
const std::map<std::string, Setter, std::less<>>& setters() {
  static const std::map<std::string, Setter, std::less<>> table = {
      {"max-answer-bytes",
       [](HttpLimits& l, double v) { l.maxAnswerBytes = static_cast<std::int64_t>(v); }},
      {"low-speed-bytes",
       [](HttpLimits& l, double v) { l.lowSpeedBytesPerSecond = static_cast<long>(v); }},
      {"low-speed-seconds",
       [](HttpLimits& l, double v) { l.lowSpeedSeconds = static_cast<long>(v); }},
      {"header-seconds", [](HttpLimits& l, double v) { l.headerSeconds = v; }},
      {"connection-retries",
       [](HttpLimits& l, double v) { l.connectionRetries = static_cast<int>(v); }},
      {"retry-delay", [](HttpLimits& l, double v) { l.firstRetryDelaySeconds = v; }},
  };
  return table;
}

}  // namespace

Status applyHttpLimitsFromEnvironment() {
  const char* text = std::getenv("KESTRIX_HTTP_LIMITS");
  if (!text) return Status::ok();
  HttpLimits limits = HttpRequest::limits();
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::string_view pair = rest.substr(0, rest.find(','));
    // Drops the pair and its comma; min() covers the last pair, which has no comma after it.
    // Example: "a=1,b=2" leaves "b=2", then "".
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    const auto equals = pair.find('=');
    const auto setter =
        equals == std::string_view::npos ? setters().end() : setters().find(pair.substr(0, equals));
    const std::string value(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (setter == setters().end() || value.empty() || *end != '\0' || number < 0)
      return Status::error("KESTRIX_HTTP_LIMITS: cannot use \"" + std::string(pair) + "\"");
    setter->second(limits, number);
  }
  HttpRequest::setLimits(limits);
  return Status::ok();
}

}  // namespace qx::cli
