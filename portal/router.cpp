#include "router.h"

#include <chrono>
#include <regex>
#include <thread>
#include <utility>

#include "base/value_json.h"
#include "identity.h"

namespace qx::portal {
namespace {

std::string escapeRegex(const std::string& path) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(path, special, R"(\$&)");
}

RequestRecord recordOf(const httplib::Request& req) {
  RequestRecord record;
  record.method = req.method;
  record.path = req.path;
  auto question = req.target.find('?');
  if (question != std::string::npos) record.query = req.target.substr(question + 1);
  for (const auto& [key, value] : req.params) record.params.emplace_back(key, value);
  for (const auto& [key, value] : req.headers) record.headers.emplace_back(key, value);
  record.body = req.body;
  record.userAgent = req.get_header_value("User-Agent");
  record.range = req.get_header_value("Range");
  return record;
}

// The request this thread is answering: a handler and the settling of its answer run on the
// same request thread, one request at a time.
thread_local std::uint64_t answering = 0;

// Applies a forced answer; true when it replaced the real one.
bool applyRule(const PortalState& state, const PathRule& rule, httplib::Response& res) {
  pause(state, rule.delayMs);
  if (!rule.location.empty()) {
    res.set_redirect(rule.location, rule.status ? rule.status : 302);
    return true;
  }
  if (rule.status == 0) return false;
  answerText(res, rule.status, rule.body);
  return true;
}

}  // namespace

httplib::Server::Handler Router::wrap(Identity identity, Handler handler) {
  // The router itself is gone once the routes are installed; the state outlives the server.
  return [&state = state_, identity, handler = std::move(handler)](const httplib::Request& req,
                                                                   httplib::Response& res) {
    RequestRecord record = recordOf(req);
    record.identityRequired = identity == Identity::Required;
    record.identityProblem = identityProblem(
        [&req](const std::string& key, std::string& value) { return param(req, key, value); });
    std::string problem = record.identityProblem;
    answering = state.inbox->addRequest(std::move(record));
    if (auto rule = state.switches.takeRule(req.path); rule && applyRule(state, *rule, res)) return;
    if (identity == Identity::Required && !problem.empty() && state.strictIdentity) {
      answerText(res, 400, problem);
      return;
    }
    handler(req, res);
  };
}

void Router::get(const std::string& path, Identity identity, Handler handler) {
  state_.server.Get(escapeRegex(path), wrap(identity, std::move(handler)));
}

void Router::post(const std::string& path, Identity identity, Handler handler) {
  state_.server.Post(escapeRegex(path), wrap(identity, std::move(handler)));
}

void Router::getPattern(const std::string& pattern, Identity identity, Handler handler) {
  state_.server.Get(pattern, wrap(identity, std::move(handler)));
}

void Router::fallback() {
  auto notFound = [](const httplib::Request& req, httplib::Response& res) {
    answerText(res, 404, "no such page: " + req.path);
  };
  state_.server.Get(".*", wrap(Identity::Recorded, notFound));
  state_.server.Post(".*", wrap(Identity::Recorded, notFound));
}

void Router::recordAnswers() {
  // Called for every answer once its status is settled, before anything is sent, including the
  // answers the library makes by itself (a malformed request or Range header).
  state_.server.set_post_routing_handler(
      [&state = state_](const httplib::Request& req, httplib::Response& res) {
        std::uint64_t sequence = std::exchange(answering, 0);
        if (req.path.rfind("/_control/", 0) == 0) return;
        if (sequence == 0) sequence = state.inbox->addRequest(recordOf(req));
        state.inbox->addAnswer(sequence, res.status);
      });
}

void answerJson(httplib::Response& res, const Value& value) {
  res.status = 200;
  // Exactly "application/json": the library gzips answers of this type when the client asks.
  res.set_content(toJson(value), "application/json");
}

void answerText(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

bool param(const httplib::Request& req, const std::string& key, std::string& value) {
  if (!req.has_param(key)) return false;
  value = req.get_param_value(key);
  return true;
}

std::optional<std::string> formField(const httplib::Request& req, const std::string& key) {
  if (req.is_multipart_form_data()) {
    if (!req.has_file(key)) return std::nullopt;
    return req.get_file_value(key).content;
  }
  std::string value;
  if (!param(req, key, value)) return std::nullopt;
  return value;
}

void pause(const PortalState& state, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!state.stopping && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace qx::portal
