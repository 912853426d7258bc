/*
 * Drives one request through libcurl on the request thread: begin checks cancellation, the URL and
 * the body, then each attempt builds a fresh easy handle with its header list and callbacks.
 * libcurl's header, body and progress callbacks feed headerLine, responseHead and body, which
 * update the per-attempt state, stamp activity times for deadline(), and pass status, data and
 * progress to the request. A callback that returns false makes libcurl abort the transfer, with
 * failure_ holding the reason.
 */
#include "net/http/http_transfer.h"

#include <algorithm>
#include <charconv>

#include "net/http/bandwidth_meter.h"
#include "net/http/gzip_stream.h"
#include "net/util_gzip.h"

namespace qx {
namespace {

// Missing, unparsable or non-positive values give 0. Parsing stops at the first non-digit, so
// "12abc" gives 12 and "-5" gives 0.
std::int64_t parseLength(const std::optional<std::string>& value) {
  if (!value) return 0;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
  return ec == std::errc() && n > 0 ? n : 0;
}

// Strips CR, LF, space and tab at the end, but only space and tab at the front.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() &&
         (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The moment `seconds` after `from`; never for no positive number of seconds.
std::chrono::steady_clock::time_point after(std::chrono::steady_clock::time_point from,
                                            double seconds) {
  if (seconds <= 0) return std::chrono::steady_clock::time_point::max();
  return from + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(seconds));
}

}  // namespace

bool HttpTransfer::isHttpUrl(const std::string& url) {
  CurlUrl parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return false;
  char* scheme = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
  std::string s = scheme;
  curl_free(scheme);
  return s == "http" || s == "https";
}

HttpTransfer::HttpTransfer(HttpRequestPtr request, CURLSH* share)
    : request_(std::move(request)), config_(request_->configSnapshot()), share_(share) {}

std::chrono::steady_clock::time_point HttpTransfer::deadline() const {
  auto idle = after(lastActivity_, config_.timeoutSeconds);
  // Once a response head has been read, only inactivity counts. Before that, the earlier of the
  // idle and header deadlines applies, and a header limit of 0 or less adds none.
  if (kind_ != Kind::None) return idle;
  return std::min(idle, after(headersDueFrom_, config_.limits.headerSeconds));
}

HttpTransfer::Next HttpTransfer::begin() {
  // Cancellation is checked before notifyStarted, so a cancelled request never reports a start.
  if (request_->isCancelled()) return cancel();
  request_->notifyStarted();
  if (!isHttpUrl(request_->url()))
    return fail({HttpErrorCode::UnableToCreateRequest, http_text::kBadUrl});
  if (Status s = request_->buildPostBody(); !s)
    return fail({HttpErrorCode::FileManagement, s.message()});
  // The config is taken again after buildPostBody, so whatever that call stored is what this
  // attempt sends.
  config_ = request_->configSnapshot();
  url_ = request_->url();
  method_ = config_.method;
  body_ = config_.body;
  if (config_.compressBody && !body_.empty()) {
    auto compressed = QXUtilGzip::gzipData(body_);
    if (!compressed)
      return fail({HttpErrorCode::Compression, "Failed to compress the request body"});
    body_ = std::move(*compressed);
  }
  retriesLeft_ = std::max(0, config_.retries);
  // Connection retries apply only to file downloads; other requests get 0.
  connectionRetriesLeft_ = isFileDownload() ? std::max(0, config_.limits.connectionRetries) : 0;
  nextRetryDelay_ = config_.limits.firstRetryDelaySeconds;
  return attempt();
}

void HttpTransfer::resetAttempt() {
  (void)file_.close();
  status_ = 0;
  statusMessage_.clear();
  headers_.clear();
  kind_ = Kind::None;
  sink_ = Sink::Discard;
  encoded_ = wholeAlready_ = false;
  contentLength_ = received_ = 0;
  expectedTotal_ = -1;
  sent_ = 0;
  memory_.clear();
  failure_.reset();
  rangeFrom_ = 0;
  // Resuming starts at the size of the temporary file: 4000 bytes on disk lead to "Range:
  // bytes=4000-".
  if (isFileDownload() && config_.allowResume) rangeFrom_ = DownloadFile::sizeOf(config_.temporary);
}

HttpTransfer::Next HttpTransfer::attempt() {
  resetAttempt();
  // A fresh handle per attempt: libcurl keeps per-handle lists (the cookie files) that a reset
  // would leak; connections stay in the multi handle's cache either way.
  easy_.reset(curl_easy_init());
  if (!easy_) return fail({HttpErrorCode::UnableToStartConnection, http_text::kUnableToStart});
  configureEasy();
  touch();
  // The header deadline counts from the start of the attempt until an upload moves it on.
  headersDueFrom_ = lastActivity_;
  return Next::Run;
}

CurlList HttpTransfer::buildHeaders() {
  HttpHeaders h = config_.headers;
  if (!h.contains("User-Agent")) {
    std::string agent =
        config_.userAgent.empty() ? HttpRequest::defaultUserAgentString() : config_.userAgent;
    if (!agent.empty()) h.set("User-Agent", agent);
  }
  if (!h.contains("Accept-Encoding")) {
    // A resumable file must hold plain bytes only, so its ranges can be joined.
    if (isFileDownload() && config_.allowResume) {
      h.set("Accept-Encoding", "identity");
    } else if (config_.allowCompressed) {
      h.set("Accept-Encoding", "gzip");
    }
  }
  // This is decided from the final Accept-Encoding, including one the caller set, and
  // refuseUnaskedEncoding relies on it.
  askedGzip_ = h.find("Accept-Encoding").value_or("").find("gzip") != std::string::npos;
  if (config_.compressBody && !body_.empty()) h.set("Content-Encoding", "gzip");
  if (rangeFrom_ > 0) h.set("Range", "bytes=" + std::to_string(rangeFrom_) + "-");
  // libcurl's own additions that the facility does not send.
  if (!h.contains("Accept")) h.set("Accept", "");
  h.set("Expect", "");

  curl_slist* list = nullptr;
  for (const auto& [name, value] : h.fields()) {
    // An empty value becomes "Name:", which tells libcurl to leave out its own header of that
    // name.
    std::string line = value.empty() ? name + ":" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  return CurlList(list);
}

void HttpTransfer::configureEasy() {
  CURL* e = easy_.get();
  headerList_ = buildHeaders();
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_SHARE, share_);
  // An empty file name turns on libcurl's cookie engine without reading any file.
  curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // cookies kept in memory for the run
  curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, 60L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, config_.limits.lowSpeedBytesPerSecond);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, config_.limits.lowSpeedSeconds);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList_.get());
  // Stores this transfer on the handle, so whoever holds the easy handle can get it back.
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeaderLine);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  if (!body_.empty()) {  // upload progress; downloads count their bytes as they arrive
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  }
  if (method_ == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method_ == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    // libcurl does not copy POSTFIELDS, so body_ must stay unchanged while the handle runs; a
    // custom method such as PUT still sends the body through the POST settings.
    if (method_ != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(body_.data()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
  }
}

size_t HttpTransfer::onHeaderLine(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<HttpTransfer*>(self);
  // Returning anything but size*count makes libcurl end the transfer with a write error.
  return t->headerLine(std::string_view(data, size * count)) ? size * count : 0;
}

size_t HttpTransfer::onBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<HttpTransfer*>(self);
  return t->body(data, size * count) ? size * count : 0;
}

int HttpTransfer::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t ulTotal,
                             curl_off_t ulNow) {
  auto* t = static_cast<HttpTransfer*>(self);
  // Only growth is reported: ulNow 5000 after sent_ 3000 reports 2000 bytes. The header deadline
  // restarts at each byte sent.
  if (ulNow > t->sent_) {
    t->touch();
    t->headersDueFrom_ = t->lastActivity_;
    BandwidthMeter::shared().add(ulNow - t->sent_);
    t->request_->notifySent(ulNow - t->sent_, ulTotal);
    t->sent_ = ulNow;
  }
  return 0;
}

bool HttpTransfer::headerLine(std::string_view line) {
  touch();
  // Each status line, whether interim, redirect or final, starts a new header block. "HTTP/1.1 404
  // Not Found" gives "Not Found", while "HTTP/2 200" has no second space and gives "".
  if (line.substr(0, 5) == "HTTP/") {
    headers_.clear();
    auto firstSpace = line.find(' ');
    auto secondSpace =
        firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
    statusMessage_ = secondSpace == std::string_view::npos
                         ? ""
                         : std::string(trimmed(line.substr(secondSpace + 1)));
    return true;
  }
  // A blank line ends the block; the code comes from libcurl rather than from parsing the status
  // line.
  if (trimmed(line).empty()) {
    long code = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
    status_ = static_cast<int>(code);
    if (status_ < 200) return true;  // an interim answer; the real one follows
    return responseHead();
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    // Lines without a colon are ignored. Repeated names are added, not replaced.
    headers_.add(std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
  }
  return true;
}

bool HttpTransfer::responseHead() {
  // A 3xx without Location, or a 304, is handled as a final answer.
  bool redirect =
      status_ >= 300 && status_ < 400 && status_ != 304 && headers_.contains("Location");
  if (redirect) {
    kind_ = Kind::Redirect;
    return true;
  }
  kind_ = (status_ == 401 || status_ == 407) ? Kind::Authentication : Kind::Final;
  contentLength_ = parseLength(headers_.find("Content-Length"));
  auto encoding = headers_.find("Content-Encoding");
  encoded_ = encoding && !encoding->empty() && *encoding != "identity";
  std::int64_t partial = 0;
  bool ok = true;
  if (kind_ == Kind::Final && isFileDownload()) {
    ok = refuseUnaskedEncoding() && chooseFileSink(status_);
    // A resumed 206, or a file already whole, reports the bytes already on disk: with rangeFrom_
    // at 4000, partial is 4000.
    if ((sink_ == Sink::File && status_ == 206) || wholeAlready_) partial = rangeFrom_;
  } else if (kind_ == Kind::Final) {
    sink_ = Sink::Memory;
  }
  request_->notifyResponse(status_, statusMessage_, headers_, contentLength_, partial, url_);
  // False aborts the transfer after the response has been reported, with failure_ set by the file
  // checks.
  return ok;
}

bool HttpTransfer::body(const char* data, size_t size) {
  touch();
  if (kind_ != Kind::Final) return true;  // the body of a redirect or a refusal is dropped
  received_ += static_cast<std::int64_t>(size);
  BandwidthMeter::shared().add(static_cast<std::int64_t>(size));
  if (sink_ == Sink::Memory) {
    // The limit is checked before appending, so memory_ never holds more than maxAnswerBytes.
    if (static_cast<std::int64_t>(memory_.size() + size) > config_.limits.maxAnswerBytes) {
      failure_ = HttpError{HttpErrorCode::InvalidResponse,
                           "The answer of '" + url_ + "' is larger than " +
                               std::to_string(config_.limits.maxAnswerBytes) + " bytes"};
      return false;
    }
    memory_.insert(memory_.end(), data, data + size);
  } else if (sink_ == Sink::File) {
    // Only a 206 counts the resumed part: with rangeFrom_ at 4000 and 1000 bytes received, 5000
    // are on disk. A bound of 0 means no limit.
    const std::int64_t onDisk = (status_ == 206 ? rangeFrom_ : 0) + received_;
    const std::int64_t bound = expectedTotal_ >= 0 ? expectedTotal_ : config_.maxFileBytes;
    if (bound > 0 && onDisk > bound) {
      failure_ = HttpError{HttpErrorCode::InvalidResponse,
                           "The server sent more than the " + std::to_string(bound) +
                               " bytes announced for '" + url_ + "'"};
      return false;
    }
    if (Status s = file_.write(data, size); !s) {
      failure_ = HttpError{HttpErrorCode::FileManagement, s.message()};
      return false;
    }
  }
  // Discarded bytes, such as those of an answer to a file that was already whole, are still
  // counted and reported here.
  request_->notifyData(static_cast<std::int64_t>(size));
  return true;
}

}  // namespace qx
