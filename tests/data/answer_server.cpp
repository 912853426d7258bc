/*
 * Implements the answer server. The constructor installs an empty JSON object as the default
 * answer, setAnswer replaces what the path serves, and the two readers go over what the shared
 * test server recorded for that path.
 */
#include "data/answer_server.h"

#include <algorithm>

#include "portal/gzip_inflate.h"

namespace qx::test {

AnswerServer::AnswerServer(std::string path) : path_(std::move(path)) { setAnswer("{}"); }

void AnswerServer::setAnswer(std::string answer) { server_.serve(path_, {std::move(answer)}); }

std::vector<std::string> AnswerServer::bodies() const {
  std::vector<std::string> bodies;
  for (const auto& request : server_.received(path_)) {
    // Some builds of the server library inflate the body themselves.
    const bool gzipped = portal::looksGzipped(request.body);
    // A body that fails to inflate is recorded as an empty string rather than dropped, so the
    // number of bodies still matches the number of requests.
    bodies.push_back(gzipped ? portal::inflateGzip(request.body).value_or("") : request.body);
  }
  return bodies;
}

bool AnswerServer::allCompressed() const {
  const auto received = server_.received(path_);
  // This checks the header rather than the body, since the body may already have been inflated.
  // With no requests received, it returns true.
  return std::all_of(received.begin(), received.end(), [](const auto& request) {
    return request.header("Content-Encoding") == "gzip";
  });
}

}  // namespace qx::test
