#pragma once
// A request whose body is a form: URL-encoded fields, or a multipart body with fields and file
// parts read from disk. The body is built when the request starts; a request with fields or
// files is sent as "POST".

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/http/http_request.h"

namespace qx {

class HttpFormRequest : public HttpRequest {
 public:
  enum class PostFormat { UrlEncoded = 0, Multipart = 1 };

  static std::shared_ptr<HttpFormRequest> create(std::string url);
  HttpFormRequest(Key key, std::string url) : HttpRequest(key, std::move(url)) {}

  void addPostValue(std::string key, std::string value);
  // Replaces every value of that key.
  void setPostValue(std::string key, std::string value);
  // Adds a file part named by the file's name; switches the body to multipart.
  void addFile(std::filesystem::path path, std::string key);
  void setPostFormat(PostFormat format);  // URL-encoded until set or a file is added
  PostFormat postFormat() const;

 protected:
  Status buildPostBody() override;

 private:
  struct FilePart {
    std::filesystem::path path;
    std::string key;
  };
  Result<Bytes> multipartBody(const std::string& boundary) const;
  std::string urlEncodedBody() const;

  mutable std::mutex formMutex_;
  std::vector<std::pair<std::string, std::string>> fields_;  // guarded by formMutex_
  std::vector<FilePart> files_;                              // guarded by formMutex_
  PostFormat format_ = PostFormat::UrlEncoded;               // guarded by formMutex_
};

}  // namespace qx
