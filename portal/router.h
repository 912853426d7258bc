#pragma once
// Registers the portal's routes so that every answer first records the request (with its user
// agent, Range header and any identity problem; its status once answered), then honours a forced
// status, redirect or delay for its path, then refuses protocol requests without complete identity
// parameters (when strict).

#include <functional>
#include <string>

#include "portal_state.h"

namespace qx::portal {

enum class Identity { Required, Recorded };

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class Router {
 public:
  explicit Router(PortalState& state) : state_(state) {}
  // `path` is matched exactly; `pattern` is a regular expression.
  void get(const std::string& path, Identity identity, Handler handler);
  void post(const std::string& path, Identity identity, Handler handler);
  void getPattern(const std::string& pattern, Identity identity, Handler handler);
  // Answers every path no route took (404), still recorded and subject to forced answers.
  void fallback();
  // Settles each recorded request's status when its answer is made, and records the requests
  // that reach no route (the library answers them itself).
  void recordAnswers();

 private:
  httplib::Server::Handler wrap(Identity identity, Handler handler);
  PortalState& state_;
};

// Helpers for handlers.
void answerJson(httplib::Response& res, const Value& value);
void answerText(httplib::Response& res, int status, const std::string& text);
// A query or form parameter; false when absent.
bool param(const httplib::Request& req, const std::string& key, std::string& value);
// A form field from a urlencoded or multipart body.
std::optional<std::string> formField(const httplib::Request& req, const std::string& key);
// Sleeps up to `ms`, returning early when the server stops.
void pause(const PortalState& state, int ms);

}  // namespace qx::portal
