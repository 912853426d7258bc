/*
 * Turns argv into a CommandLine. Three bare switches are handled inline, and every other flag
 * takes the next argument as its value and is dispatched through a table of setters that parse,
 * check and store it. After the loop the mode is chosen: with --template-archive only the archive
 * flags are required, otherwise --port and --data are. applySwitches() then copies the throttle,
 * drop, path rules and package sizes onto a server.
 */
#include "cli_options.h"

#include <charconv>
#include <functional>
#include <map>

namespace qx::portal {

const char kUsage[] =
    "usage: kestrix-portal --port N --data DIR [--host ADDR] [--catalogue FILE]\n"
    "         [--templates DIR] [--prepare] [--lenient-identity]\n"
    "         [--throttle BYTES_PER_SECOND] [--drop-after BYTES[:TIMES]]\n"
    "         [--status PATH=CODE] [--redirect PATH=URL] [--delay PATH=MS]\n"
    "         [--package-size BUNDLE=BYTES]\n"
    "       kestrix-portal --template-archive FILE --template-version V [--templates DIR]\n"
    "         [--portal-url URL] [--with-guide]\n";

namespace {

// Accepts only a whole non-negative decimal number. "", "12x", "-1" and values beyond the int64
// range give nullopt; e.g. "8080" gives 8080.
std::optional<std::int64_t> integer(std::string_view text) {
  std::int64_t n = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || n < 0)
    return std::nullopt;
  return n;
}

// "KEY=VALUE" split at the first "=".
std::optional<std::pair<std::string, std::string>> keyValue(const std::string& text) {
  auto eq = text.find('=');
  // A leading "=" is refused because the key would be empty, but an empty value is allowed and
  // left to the setter; "a=b=c" gives key "a" and value "b=c".
  if (eq == std::string::npos || eq == 0) return std::nullopt;
  return std::make_pair(text.substr(0, eq), text.substr(eq + 1));
}

using Setter = std::function<Status(CommandLine&, const std::string&)>;

Status bad(const std::string& flag, const std::string& value) {
  return Status::error("bad value for " + flag + ": " + value);
}

// Puts the shared integer() check and error message in front of `set`, which runs only with a
// valid number.
Setter numberFlag(const std::string& flag, std::function<void(CommandLine&, std::int64_t)> set) {
  return [flag, set](CommandLine& line, const std::string& value) {
    auto n = integer(value);
    if (!n) return bad(flag, value);
    set(line, *n);
    return Status::ok();
  };
}

// Builds a fresh PathRule and lets `set` fill one field from the value side and accept or refuse
// it; the rule is then appended under the key side. A refused value adds no rule.
Setter ruleFlag(const std::string& flag, std::function<bool(PathRule&, const std::string&)> set) {
  return [flag, set](CommandLine& line, const std::string& value) {
    auto kv = keyValue(value);
    PathRule rule;
    if (!kv || !set(rule, kv->second)) return bad(flag, value);
    line.rules.emplace_back(kv->first, rule);
    return Status::ok();
  };
}

// Without a colon, substr(0, npos) is the whole text and times defaults to 1. "4096:3" gives 4096
// bytes three times, while "4096:" fails because the empty times part is refused.
Status dropAfter(CommandLine& line, const std::string& value) {
  auto colon = value.find(':');
  auto bytes = integer(value.substr(0, colon));
  auto times = colon == std::string::npos ? std::optional<std::int64_t>(1)
                                          : integer(value.substr(colon + 1));
  if (!bytes || !times) return bad("--drop-after", value);
  line.dropAfter = std::make_pair(static_cast<std::uint64_t>(*bytes), static_cast<int>(*times));
  return Status::ok();
}

Status packageSize(CommandLine& line, const std::string& value) {
  auto kv = keyValue(value);
  // A missing "=" and a bad byte count both lead to the same error.
  auto bytes = kv ? integer(kv->second) : std::nullopt;
  if (!bytes) return bad("--package-size", value);
  line.packageSizes.emplace_back(kv->first, static_cast<std::uint64_t>(*bytes));
  return Status::ok();
}

const std::map<std::string, Setter>& valueFlags() {
  // A function-local static, built once on first use and shared by every later parse.
  static const std::map<std::string, Setter> flags = {
      {"--port",
       numberFlag("--port", [](auto& l, auto n) { l.options.port = static_cast<int>(n); })},
      {"--data",
       [](auto& l, const auto& v) {
         l.options.dataDir = v;
         return Status::ok();
       }},
      {"--host",
       [](auto& l, const auto& v) {
         l.options.host = v;
         return Status::ok();
       }},
      {"--catalogue",
       [](auto& l, const auto& v) {
         l.options.cataloguePath = v;
         return Status::ok();
       }},
      {"--templates",
       [](auto& l, const auto& v) {
         l.options.templateDir = v;
         return Status::ok();
       }},
      {"--throttle",
       numberFlag("--throttle",
                  [](auto& l, auto n) { l.throttle = static_cast<std::uint64_t>(n); })},
      {"--drop-after", dropAfter},
      {"--status", ruleFlag("--status",
                            [](PathRule& r, const std::string& v) {
                              auto n = integer(v);
                              // status is written even for an out-of-range code, but returning
                              // false discards the rule, so only codes from 100 to 599 are stored.
                              r.status = static_cast<int>(n.value_or(0));
                              return n && *n >= 100 && *n <= 599;
                            })},
      {"--redirect", ruleFlag("--redirect",
                              [](PathRule& r, const std::string& v) {
                                r.location = v;
                                // An empty URL is refused, so "--redirect /x=" adds no rule.
                                return !v.empty();
                              })},
      {"--delay", ruleFlag("--delay",
                           [](PathRule& r, const std::string& v) {
                             auto n = integer(v);
                             r.delayMs = static_cast<int>(n.value_or(0));
                             return n.has_value();
                           })},
      {"--package-size", packageSize},
      {"--template-archive",
       [](auto& l, const auto& v) {
         l.templateArchive = v;
         return Status::ok();
       }},
      {"--template-version",
       [](auto& l, const auto& v) {
         l.templateVersion = v;
         // The value is stored before the check, but an empty version fails the parse anyway.
         return v.empty() ? bad("--template-version", v) : Status::ok();
       }},
      {"--portal-url",
       [](auto& l, const auto& v) {
         l.portalBaseUrl = v;
         return Status::ok();
       }},
  };
  return flags;
}

}  // namespace

Result<CommandLine> parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool hasPort = false;
  for (int i = 1; i < argc; ++i) {
    // Bare switches are matched first because they take no value and are not in the table.
    std::string flag = argv[i];
    if (flag == "--prepare") {
      line.options.preparePackages = true;
      continue;
    }
    if (flag == "--lenient-identity") {
      line.options.strictIdentity = false;
      continue;
    }
    if (flag == "--with-guide") {
      line.withGuide = true;
      continue;
    }
    auto it = valueFlags().find(flag);
    if (it == valueFlags().end()) return Status::error("unknown option " + flag);
    // A value flag given as the last argument fails rather than reading past argv.
    if (i + 1 >= argc) return Status::error(flag + " needs a value");
    // ++i consumes the value so the loop skips it; any setter error ends parsing at once.
    if (auto s = it->second(line, argv[++i]); !s) return s;
    // Only a --port that parsed counts, since a bad value has already returned.
    hasPort = hasPort || flag == "--port";
  }
  // Archive mode returns before the server checks, so it needs neither --port nor --data; server
  // flags given with it are still parsed.
  if (!line.templateArchive.empty()) {
    if (line.templateVersion.empty())
      return Status::error("--template-archive needs --template-version");
    return line;
  }
  // Checked after the archive branch, so --with-guide fails only when no archive is named.
  if (line.withGuide) return Status::error("--with-guide needs --template-archive");
  if (!hasPort) return Status::error("--port is required");
  if (line.options.dataDir.empty()) return Status::error("--data is required");
  return line;
}

void applySwitches(PortalServer& server, const CommandLine& line) {
  // The throttle is always set, to 0 when the flag was absent; drop-after is set only when given.
  server.switches().setThrottle(line.throttle);
  if (line.dropAfter) server.switches().dropAfter(line.dropAfter->first, line.dropAfter->second);
  for (const auto& [path, rule] : line.rules) server.switches().setRule(path, rule);
  for (const auto& [bundle, bytes] : line.packageSizes) server.setPackageSize(bundle, bytes);
}

}  // namespace qx::portal
