#pragma once
// A loopback stand-in for one POST path of the portal, over the shared test server: answers every
// request with the text it was given and reads back the JSON bodies it received (inflated when
// they came gzip-compressed).

#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace qx::test {

class AnswerServer {
 public:
  explicit AnswerServer(std::string path);

  std::string baseUrl() const { return server_.url(""); }
  void setAnswer(std::string answer);
  std::vector<std::string> bodies() const;  // the request bodies, in arrival order
  bool allCompressed() const;

 private:
  HttpTestServer server_;
  std::string path_;
};

}  // namespace qx::test
