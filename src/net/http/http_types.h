#pragma once
// Plain types shared by the HTTP transfer facility: errors, header lists, user information.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx {

class HttpRequest;
class HttpRequestQueue;
using HttpRequestPtr = std::shared_ptr<HttpRequest>;

// The facility's failure kinds; the number is the error's code.
enum class HttpErrorCode {
  ConnectionFailure = 1,
  RequestTimedOut = 2,
  Authentication = 3,
  RequestCancelled = 4,
  UnableToCreateRequest = 5,
  UnableToStartConnection = 6,
  FileManagement = 8,
  TooMuchRedirection = 9,
  Compression = 11,
  // The facility's own: an answer that cannot be used (a wrong range, a short file).
  InvalidResponse = 12,
};

struct HttpError {
  static constexpr std::string_view kDomain = "ASIHTTPRequestErrorDomain";
  HttpErrorCode code = HttpErrorCode::ConnectionFailure;
  std::string description;
  bool operator==(const HttpError&) const = default;
};

// The failure texts, byte for byte; file-handling failures carry their own message.
namespace http_text {
inline constexpr const char* kConnectionFailure = "A connection failure occurred";
inline constexpr const char* kTimedOut = "The request timed out";
inline constexpr const char* kAuthenticationNeeded = "Authentication needed";
inline constexpr const char* kCancelled = "The request was cancelled";
inline constexpr const char* kBadUrl = "Unable to create request (bad url?)";
inline constexpr const char* kTooManyRedirects =
    "The request failed because it redirected too many times";
inline constexpr const char* kUnableToStart = "Unable to start HTTP connection";
}  // namespace http_text

// Header fields in the order given or received; names compare without regard to case.
class HttpHeaders {
 public:
  using Field = std::pair<std::string, std::string>;
  // The first value of the field, if present.
  std::optional<std::string> find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name).has_value(); }
  // Replaces every field of that name by one.
  void set(std::string name, std::string value);
  void add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
  }
  const std::vector<Field>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }
  void clear() { fields_.clear(); }

 private:
  std::vector<Field> fields_;
};

// Bounds that keep a hostile or broken server from exhausting memory, disk or time. Class-wide
// (HttpRequest::setLimits); a request takes the values in force when it is created.
struct HttpLimits {
  // An answer kept in memory may not exceed this, inflated; a gzip file download inflates under
  // the same cap.
  std::int64_t maxAnswerBytes = std::int64_t{32} << 20;
  // Below this many bytes per second for lowSpeedSeconds, an attempt is a time-out (and retried
  // as one).
  long lowSpeedBytesPerSecond = 1024;
  long lowSpeedSeconds = 30;
  // The response headers must be complete this long after the request went out; a time-out
  // otherwise.
  double headerSeconds = 30;
  // File downloads try again after a connection failure (refused, reset, dropped), waiting
  // firstRetryDelaySeconds and twice as long before each further try.
  int connectionRetries = 5;
  double firstRetryDelaySeconds = 1;
};

// Free information that callers attach to a request to find their own records again in
// callbacks (the download engine keeps its record under "DownloadRecord").
using HttpUserInfo = std::map<std::string, std::any, std::less<>>;

// Queue priorities: a queue starts its waiting requests highest first, in order of addition
// among equals.
namespace http_priority {
inline constexpr int kVeryLow = -8;
inline constexpr int kLow = -4;
inline constexpr int kNormal = 0;
inline constexpr int kHigh = 4;
inline constexpr int kVeryHigh = 8;
}  // namespace http_priority

}  // namespace qx
