// The file-download rules of HttpTransfer: where a resumed answer may go, and when the
// temporary file becomes the destination.

#include <system_error>

#include "net/http/content_range.h"
#include "net/http/gzip_stream.h"
#include "net/http/http_transfer.h"

namespace qx {
namespace {

HttpError invalid(std::string message) {
  return {HttpErrorCode::InvalidResponse, std::move(message)};
}

}  // namespace

// A file download that asked for plain bytes and got them encoded would grow on disk beyond
// anything announced when inflated, and could not be resumed: it fails.
bool HttpTransfer::refuseUnaskedEncoding() {
  if (!encoded_ || status_ < 200 || status_ >= 300 || askedGzip_) return true;
  failure_ = invalid("The server sent '" + url_ + "' with Content-Encoding " +
                     headers_.find("Content-Encoding").value_or("") + ", which was not asked for");
  return false;
}

bool HttpTransfer::chooseFileSink(int status) {
  auto range = parseContentRange(headers_.find("Content-Range").value_or(""));
  if (status == 416 && rangeFrom_ > 0) {
    // "bytes */N" with N the partial size: the file was already whole.
    if (range && range->first < 0 && range->total == rangeFrom_) {
      wholeAlready_ = true;
      expectedTotal_ = rangeFrom_;
      sink_ = Sink::Discard;
      return true;
    }
    failure_ = invalid("The server refused to resume '" + url_ + "' at byte " +
                       std::to_string(rangeFrom_));
    return false;
  }
  if (status < 200 || status >= 300) {
    sink_ = Sink::Memory;  // an error page never lands in the download
    return true;
  }
  bool append = rangeFrom_ > 0 && status == 206;
  if (append && (!range || range->first != rangeFrom_)) {
    failure_ = invalid("The server resumed '" + url_ + "' at the wrong place (Content-Range: " +
                       headers_.find("Content-Range").value_or("none") + ", wanted byte " +
                       std::to_string(rangeFrom_) + ")");
    return false;
  }
  if (append && encoded_) {
    failure_ = invalid("The server resumed '" + url_ + "' with compressed bytes");
    return false;
  }
  if (append) {
    expectedTotal_ =
        range->total >= 0 ? range->total : (contentLength_ > 0 ? rangeFrom_ + contentLength_ : -1);
  } else {
    expectedTotal_ = contentLength_ > 0 ? contentLength_ : -1;
  }
  if (Status s = file_.open(config_.temporary, append); !s) {
    failure_ = HttpError{HttpErrorCode::FileManagement, s.message()};
    return false;
  }
  sink_ = Sink::File;
  return true;
}

HttpTransfer::Next HttpTransfer::finishFile() {
  if (contentLength_ > 0 && received_ < contentLength_ && !wholeAlready_) {
    return retryAfterConnectionFailure(
        {HttpErrorCode::ConnectionFailure, http_text::kConnectionFailure});
  }
  std::int64_t size = DownloadFile::sizeOf(config_.temporary);
  if (expectedTotal_ >= 0 && size != expectedTotal_) {
    return fail(invalid("The download of '" + url_ + "' holds " + std::to_string(size) +
                        " bytes, not the " + std::to_string(expectedTotal_) + " announced"));
  }
  const auto& from = config_.temporary;
  const auto& to = config_.destination;
  std::error_code ec;
  if (encoded_ && config_.allowCompressed) {
    if (Status s = gzipInflateFile(from, to, config_.limits.maxAnswerBytes); !s)
      return fail({HttpErrorCode::Compression, s.message()});
    std::filesystem::remove(from, ec);
  } else {
    std::filesystem::remove(to, ec);
    std::filesystem::rename(from, to, ec);
    if (ec) {
      return fail({HttpErrorCode::FileManagement,
                   "Failed to move file from '" + from.string() + "' to '" + to.string() + "'"});
    }
  }
  request_->end(std::nullopt);
  return Next::Done;
}

}  // namespace qx
