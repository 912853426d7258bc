/*
 * Builds the body of a form request from fields and file parts collected under formMutex_.
 * buildPostBody() turns them into either a URL-encoded string or a multipart body with a random
 * boundary, sets the matching Content-Type header, and switches a GET request to POST. File
 * contents are read from disk only at that point, and a file that cannot be read fails the build.
 */
#include "net/http/http_form_request.h"

#include <fstream>
#include <iterator>
#include <random>

namespace qx {
namespace {

std::string percentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Only unreserved characters pass through, and all other bytes become %XX. For example, "a b"
    // becomes "a%20b". Casting to unsigned char keeps isalnum defined for bytes above 127.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble is written first, then the low nibble.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string makeBoundary() {
  std::random_device device;
  std::mt19937_64 random(device());
  // The random 64-bit suffix makes it unlikely that the boundary text also appears inside a field
  // or file.
  return "----KestrixFormBoundary" + std::to_string(random());
}

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

std::shared_ptr<HttpFormRequest> HttpFormRequest::create(std::string url) {
  return std::make_shared<HttpFormRequest>(Key{}, std::move(url));
}

void HttpFormRequest::addPostValue(std::string key, std::string value) {
  std::lock_guard lock(formMutex_);
  fields_.emplace_back(std::move(key), std::move(value));
}

void HttpFormRequest::setPostValue(std::string key, std::string value) {
  std::lock_guard lock(formMutex_);
  // The replacement is appended, so it moves to the end of the field order.
  std::erase_if(fields_, [&](const auto& field) { return field.first == key; });
  fields_.emplace_back(std::move(key), std::move(value));
}

void HttpFormRequest::addFile(std::filesystem::path path, std::string key) {
  std::lock_guard lock(formMutex_);
  files_.push_back({std::move(path), std::move(key)});
  // Adding a file forces multipart. A later setPostFormat(UrlEncoded) still wins, and then the
  // file parts are left out, since urlEncodedBody() reads only fields_.
  format_ = PostFormat::Multipart;
}

void HttpFormRequest::setPostFormat(PostFormat format) {
  std::lock_guard lock(formMutex_);
  format_ = format;
}

HttpFormRequest::PostFormat HttpFormRequest::postFormat() const {
  std::lock_guard lock(formMutex_);
  return format_;
}

std::string HttpFormRequest::urlEncodedBody() const {
  std::string body;
  // Callers hold formMutex_. Fields are joined with '&' in insertion order, and duplicates are
  // kept.
  for (const auto& [key, value] : fields_) {
    if (!body.empty()) body += '&';
    body += percentEncode(key) + "=" + percentEncode(value);
  }
  return body;
}

Result<Bytes> HttpFormRequest::multipartBody(const std::string& boundary) const {
  Bytes body;
  for (const auto& [key, value] : fields_) {
    // Names and values are inserted as they are, without escaping.
    append(body,
           "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + key + "\"\r\n\r\n");
    append(body, value);
    append(body, "\r\n");
  }
  for (const auto& file : files_) {
    std::ifstream in(file.path, std::ios::binary);
    // One unreadable file fails the whole body, and no body or header is set.
    if (!in)
      return Status::error("Failed to read the file '" + file.path.string() + "' for the form");
    append(body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + file.key +
                     "\"; filename=\"" + file.path.filename().string() +
                     "\"\r\nContent-Type: application/octet-stream\r\n\r\n");
    // The whole file is read into memory.
    body.insert(body.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    append(body, "\r\n");
  }
  // The closing delimiter ends with "--".
  append(body, "--" + boundary + "--\r\n");
  return body;
}

Status HttpFormRequest::buildPostBody() {
  std::lock_guard lock(formMutex_);
  // An empty form leaves both the method and the body untouched.
  if (fields_.empty() && files_.empty()) return Status::ok();
  // Only GET is changed, so an explicit method such as PUT is kept.
  if (requestMethod() == "GET") setRequestMethod("POST");
  if (format_ == PostFormat::UrlEncoded) {
    // addRequestHeader replaces any Content-Type header already set.
    addRequestHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    std::string body = urlEncodedBody();
    setPostBody(Bytes(body.begin(), body.end()));
    return Status::ok();
  }
  std::string boundary = makeBoundary();
  auto body = multipartBody(boundary);
  // On failure the method may already have been changed to POST, but no body or header has been
  // set.
  if (!body) return body.status();
  addRequestHeader("Content-Type", "multipart/form-data; charset=utf-8; boundary=" + boundary);
  setPostBody(std::move(*body));
  return Status::ok();
}

}  // namespace qx
