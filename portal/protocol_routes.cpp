// The endpoints the client's own code calls, each with the identity parameters.

#include "base/value_json.h"
#include "gzip_inflate.h"
#include "report_decoding.h"
#include "routes.h"

namespace qx::portal {
namespace {

// Registered through Router::get, so the dots in it are escaped and the path is matched exactly.
constexpr char kSplashPath[] = "/tpl/ios/tclient/evolution/other/splashupdate.html";

// Answers 400 naming the first missing parameter; true when all are there.
bool require(const httplib::Request& req, httplib::Response& res,
             std::initializer_list<const char*> keys) {
  // Keys are checked in the given order, e.g. with vc and api_version both absent the answer names
  // vc.
  for (const char* key : keys) {
    if (!req.has_param(key)) {
      answerText(res, 400, std::string("missing query parameter ") + key);
      return false;
    }
  }
  return true;
}

// A JSON request body, inflated first when it came gzip-compressed without saying so.
std::optional<Value> jsonBody(const httplib::Request& req) {
  // The body is sniffed instead of relying on a Content-Encoding header; a gzip body that fails to
  // inflate yields no value, which callers answer with 400.
  if (looksGzipped(req.body)) {
    auto text = inflateGzip(req.body);
    return text ? parseJson(*text) : std::nullopt;
  }
  return parseJson(req.body);
}

void gameInfo(PortalState& state, const httplib::Request& req, httplib::Response& res) {
  auto ids = jsonBody(req);
  if (!ids || !ids->isArray())
    return answerText(res, 400, "the body is not a JSON array of game ids");
  answerJson(res, gameFlags(state.answers(), *ids));
}

void update(PortalState& state, const httplib::Request& req, httplib::Response& res) {
  auto installed = jsonBody(req);
  if (!installed || !installed->isArray()) {
    return answerText(res, 400, "the body is not a JSON array of installed applications");
  }
  answerJson(res, updates(state.answers(), *installed));
}

void statistics(PortalState& state, const httplib::Request& req, httplib::Response& res) {
  if (!require(req, res, {"sv"})) return;
  StatisticsUpload upload = decodeStatistics(req.body);
  // The error and the record count are read before the upload is moved into the inbox; the upload
  // is stored even when decoding failed, so what arrived can still be read back.
  std::string error = upload.error;
  auto records = static_cast<std::int64_t>(upload.counts.size());
  state.inbox->addStatistics(std::move(upload));
  if (!error.empty()) return answerText(res, 400, error);
  // Lines without a count are included, e.g. three record lines answer result 0 with records 3.
  answerJson(res, Map{{"result", 0}, {"records", records}});
}

void activation(PortalState& state, const httplib::Request& req, httplib::Response& res) {
  // formField reads urlencoded and multipart bodies alike.
  auto data = formField(req, "data");
  if (!data) return answerText(res, 400, "missing form field data");
  Activation report = decodeActivation(*data);
  std::string error = report.error;
  // As with statistics, a report that failed to decode is still stored before the 400 is sent.
  state.inbox->addActivation(std::move(report));
  if (!error.empty()) return answerText(res, 400, error);
  answerJson(res, Map{{"result", 0}});
}

void crashLog(PortalState& state, const httplib::Request& req, httplib::Response& res) {
  auto msg = formField(req, "msg");
  if (!msg) return answerText(res, 400, "missing form field msg");
  // Crash messages are stored as received, with no decoding.
  state.inbox->addCrash(CrashReport{*msg});
  answerJson(res, Map{{"result", 0}});
}

void forumRedirect(PortalState& state, const httplib::Request& req, httplib::Response& res) {
  if (!require(req, res, {"gid"})) return;
  // get_param_value returns the decoded value, so it is query-encoded again, e.g. gid 12 redirects
  // to the forum host's Index.htm with gid=12 appended.
  res.set_redirect(state.forumBaseUrl() +
                   "/Index.htm?forceModelType=touch&text=iphclient_shequ&gid=" +
                   httplib::detail::encode_query_param(req.get_param_value("gid")));
}

}  // namespace

void installProtocolRoutes(Router& router, PortalState& state) {
  // With strictIdentity on, the router answers 400 before any of these handlers when identity
  // parameters are incomplete.
  const auto required = Identity::Required;
  router.get("/getpkginfo.html", required, [&state](const auto& req, auto& res) {
    if (require(req, res, {"lut"}))
      answerJson(res, packageInfo(state.answers(), req.get_param_value("lut")));
  });
  router.get("/upgrade_templates.html", required, [&state](const auto& req, auto& res) {
    if (!require(req, res, {"tv"})) return;
    // The client's template version is compared with the one currently offered, read under the
    // state mutex because setTemplateVersion may change it concurrently.
    answerJson(res, templateUpgrade(state.answers(), req.get_param_value("tv"),
                                    state.currentTemplateVersion()));
  });
  router.get(kSplashPath, required, [&state](const auto& req, auto& res) {
    if (!require(req, res, {"res"})) return;
    answerJson(res,
               splashUpdate(state.answers(), req.get_param_value("res"), state.splashPeriod()));
  });
  router.get("/upgrade.html", required, [&state](const auto& req, auto& res) {
    if (!require(req, res, {"vc", "api_version"})) return;
    // api_version only has to be present; the answer uses vc and the configured client bundle id.
    answerJson(res, clientUpgrade(state.answers(), state.options.clientBundleId,
                                  req.get_param_value("vc")));
  });
  router.get("/autocomplete.html", required, [&state](const auto& req, auto& res) {
    if (require(req, res, {"kwd"}))
      answerJson(res, suggestions(state.answers(), req.get_param_value("kwd")));
  });
  router.post("/getgameinfo.html", required,
              [&state](const auto& req, auto& res) { gameInfo(state, req, res); });
  router.post("/update.html", required,
              [&state](const auto& req, auto& res) { update(state, req, res); });
  router.post("/stat.html", required,
              [&state](const auto& req, auto& res) { statistics(state, req, res); });
  router.post("/init.html", required,
              [&state](const auto& req, auto& res) { activation(state, req, res); });
  router.post("/log.html", required,
              [&state](const auto& req, auto& res) { crashLog(state, req, res); });
  // The secondary host is this server's /secondary prefix, so the same redirect is registered
  // under both paths.
  for (const char* path : {"/tclient/gobbs.html", "/secondary/tclient/gobbs.html"}) {
    router.get(path, required,
               [&state](const auto& req, auto& res) { forumRedirect(state, req, res); });
  }
}

}  // namespace qx::portal
