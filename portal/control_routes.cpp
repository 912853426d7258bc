// "/_control/...": run-time switches and read-back for a running portal. Every switch answers
// {"result": 0}; read-back answers JSON.

#include <cstdlib>

#include "routes.h"

namespace qx::portal {
namespace {

using ControlHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

// A missing key gives the fallback, but a present non-numeric value gives 0 through atoll, not the
// fallback.
std::int64_t number(const httplib::Request& req, const char* key, std::int64_t fallback = 0) {
  return req.has_param(key) ? std::atoll(req.get_param_value(key).c_str()) : fallback;
}

void ok(httplib::Response& res) { answerJson(res, Map{{"result", 0}}); }

template <class T>
Value listValue(const std::vector<T>& items) {
  Array list;
  for (const auto& item : items) list.push_back(item.toValue());
  return list;
}

// A missing status or delay_ms gives 0, a missing times gives -1, and location and body are empty
// when absent.
void rule(PortalState& state, const httplib::Request& req, httplib::Response& res) {
  if (!req.has_param("path")) return answerText(res, 400, "missing query parameter path");
  PathRule r;
  r.status = static_cast<int>(number(req, "status"));
  r.location = req.get_param_value("location");
  r.body = req.get_param_value("body");
  r.delayMs = static_cast<int>(number(req, "delay_ms"));
  r.times = static_cast<int>(number(req, "times", -1));
  state.switches.setRule(req.get_param_value("path"), std::move(r));
  ok(res);
}

void lastRequest(PortalState& state, const httplib::Request& req, httplib::Response& res) {
  auto record = state.inbox->last(req.get_param_value("path"));
  if (!record) return answerText(res, 404, "nothing received on " + req.get_param_value("path"));
  answerJson(res, record->toValue());
}

Value counts(const Inbox& inbox) {
  Map map;
  // Each statistic record name becomes a key, with its count as the value.
  for (const auto& [record, n] : inbox.statisticCounts()) map.set(record, n);
  return map;
}

Value problems(const Inbox& inbox) {
  Array list;
  for (const auto& p : inbox.identityProblems()) list.emplace_back(p);
  return list;
}

void switchesOf(PortalState& state, std::map<std::string, ControlHandler>& table) {
  // Every handler captures state by reference, so the PortalState must outlive the server's
  // routes.
  table["throttle"] = [&state](const auto& req, auto& res) {
    state.switches.setThrottle(static_cast<std::uint64_t>(number(req, "bps")));
    ok(res);
  };
  table["drop"] = [&state](const auto& req, auto& res) {
    // When absent, times defaults to 1 and prefix to empty.
    state.switches.dropAfter(static_cast<std::uint64_t>(number(req, "bytes")),
                             static_cast<int>(number(req, "times", 1)),
                             req.get_param_value("prefix"));
    ok(res);
  };
  table["rule"] = [&state](const auto& req, auto& res) { rule(state, req, res); };
  table["clear-rule"] = [&state](const auto& req, auto& res) {
    state.switches.clearRule(req.get_param_value("path"));
    ok(res);
  };
  table["reset"] = [&state](const auto&, auto& res) {
    // Clears both the switches and everything received.
    state.switches.reset();
    state.inbox->clear();
    ok(res);
  };
  table["package-size"] = [&state](const auto& req, auto& res) {
    state.packages->setSize(req.get_param_value("bundle"),
                            static_cast<std::uint64_t>(number(req, "bytes")));
    ok(res);
  };
  table["splash"] = [&state](const auto& req, auto& res) {
    setSplash(state, {number(req, "start"), number(req, "expire")});
    ok(res);
  };
  table["template-version"] = [&state](const auto& req, auto& res) {
    auto s = offerTemplates(state, req.get_param_value("version"));
    // This is the only switch that can fail; its message goes back with status 500.
    s ? ok(res) : answerText(res, 500, s.message());
  };
  table["identity"] = [&state](const auto& req, auto& res) {
    // Any strict value other than 0, or no value at all, means strict.
    state.strictIdentity = number(req, "strict", 1) != 0;
    ok(res);
  };
}

void readBackOf(PortalState& state, std::map<std::string, ControlHandler>& table) {
  // The read-back handlers hold a reference to this inbox object, taken once here, so state.inbox
  // must keep pointing at the same object.
  const Inbox& inbox = *state.inbox;
  table["received/requests"] = [&inbox](const auto&, auto& res) {
    answerJson(res, listValue(inbox.requests()));
  };
  table["received/activations"] = [&inbox](const auto&, auto& res) {
    answerJson(res, listValue(inbox.activations()));
  };
  table["received/statistics"] = [&inbox](const auto&, auto& res) {
    answerJson(res, listValue(inbox.statistics()));
  };
  table["received/statistic-counts"] = [&inbox](const auto&, auto& res) {
    answerJson(res, counts(inbox));
  };
  table["received/crashes"] = [&inbox](const auto&, auto& res) {
    answerJson(res, listValue(inbox.crashes()));
  };
  table["received/identity-problems"] = [&inbox](const auto&, auto& res) {
    answerJson(res, problems(inbox));
  };
  table["last"] = [&state](const auto& req, auto& res) { lastRequest(state, req, res); };
}

}  // namespace

void installControlRoutes(PortalState& state) {
  std::map<std::string, ControlHandler> table;
  switchesOf(state, table);
  readBackOf(state, table);
  // Each name is registered for both GET and POST with the same handler, so either method works.
  for (auto& [name, handler] : table) {
    state.server.Get("/_control/" + name, handler);
    state.server.Post("/_control/" + name, handler);
  }
}

}  // namespace qx::portal
