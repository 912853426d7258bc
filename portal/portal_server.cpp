/*
 * Drives the portal's life cycle over one shared PortalState. prepare loads the catalogue and
 * fills settings from the options. installRoutes registers the control routes, then the routed
 * groups, then the 404 fallback and answer recording. bind listens, derives baseUrl and writes the
 * template archive before it announces the port. start() runs these steps and then serves on a
 * thread of its own, returning once the server is listening, while run() serves on the caller's
 * thread; the setters change the shared state while requests are served, taking state.mutex for
 * the splash period and template version.
 */
#include "portal_server.h"

#include <chrono>
#include <thread>

#include "portal_state.h"
#include "routes.h"
#include "template_archive.h"

namespace qx::portal {
namespace {

Status prepare(PortalState& state) {
  // Checked first because the package store and inbox were already given paths under dataDir when
  // the state was constructed.
  if (state.options.dataDir.empty()) return Status::error("the portal needs a data directory");
  auto catalogue = Catalogue::load(state.options.cataloguePath);
  if (!catalogue) return catalogue.status();
  state.catalogue = std::move(*catalogue);
  state.strictIdentity = state.options.strictIdentity;
  // The splash period starts from the catalogue's values until setSplashPeriod replaces it.
  state.splash = {state.catalogue.splashStart(), state.catalogue.splashExpire()};
  if (state.options.templateDir.empty()) state.options.templateDir = defaultTemplateDir();
  // With preparePackages set, a package store failure becomes start()'s or run()'s failure instead
  // of a request's.
  if (state.options.preparePackages) return state.packages->prepareAll();
  return Status::ok();
}

void installRoutes(PortalState& state) {
  // Control routes go straight onto the server, outside the Router, so they skip recording and
  // forced answers; the fallback's catch-all patterns come after every other route, so they only
  // take paths that no earlier route matched.
  installControlRoutes(state);
  // The router is local; the handlers it wraps capture the state, which outlives it.
  Router router(state);
  installProtocolRoutes(router, state);
  installPageRoutes(router, state);
  installFileRoutes(router, state);
  router.fallback();
  router.recordAnswers();
}

Status bind(PortalState& state) {
  const auto& o = state.options;
  // With o.port 0, bindTo yields the port actually chosen; a non-positive result is treated as a
  // failed bind.
  state.port = state.server.bindTo(o.host, o.port);
  if (state.port <= 0) {
    return Status::error("cannot listen on " + o.host + ":" + std::to_string(o.port));
  }
  state.baseUrl = "http://" + o.host + ":" + std::to_string(state.port);
  if (auto s = offerTemplates(state, state.catalogue.templateVersion()); !s) return s;
  // The port is announced only after the templates are in place.
  if (o.onListening) o.onListening(state.port);
  return Status::ok();
}

}  // namespace

Status offerTemplates(PortalState& state, const std::string& version) {
  if (version.empty()) return Status::error("a template version cannot be empty");
  // Under the data directory, e.g. version 7 gives templates/html-7.zip, built from
  // options.templateDir without the guide pictures.
  auto archive = state.templateArchive(version);
  if (auto s = writeTemplateArchive(state.options.templateDir, archive, version, state.baseUrl,
                                    GuidePictures::Omitted);
      !s) {
    return s;
  }
  // The version is published only after the archive was written, so a failed write leaves the
  // previous version offered.
  std::lock_guard lock(state.mutex);
  state.templateVersion = version;
  return Status::ok();
}

void setSplash(PortalState& state, SplashPeriod period) {
  std::lock_guard lock(state.mutex);
  state.splash = period;
}

PortalServer::PortalServer(PortalOptions options)
    : state_(std::make_unique<PortalState>(std::move(options))) {}

// Stops the server and joins the serving thread if start() made one.
PortalServer::~PortalServer() { stop(); }

Status PortalServer::start() {
  if (auto s = prepare(*state_); !s) return s;
  installRoutes(*state_);
  if (auto s = bind(*state_); !s) return s;
  // The raw state pointer stays valid because stop() joins this thread before the state is
  // destroyed.
  state_->thread = std::thread([state = state_.get()] { state->server.serve(); });
  // stop() only reaches a server that is already listening, so start() returns once it is.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every millisecond for up to ten seconds.
  while (!state_->server.is_running()) {
    if (std::chrono::steady_clock::now() > deadline)
      return Status::error("the portal did not start listening");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Status::ok();
}

Status PortalServer::run() {
  if (auto s = prepare(*state_); !s) return s;
  installRoutes(*state_);
  if (auto s = bind(*state_); !s) return s;
  // Blocks here until stop(), called from another thread, ends serving.
  if (!state_->server.serve()) {
    return Status::error("the portal stopped serving unexpectedly");
  }
  return Status::ok();
}

void PortalServer::stop() {
  // Set before stopping the server so handlers sleeping in pause() return early and the join does
  // not wait out their delays.
  state_->stopping = true;
  state_->server.stopServing();
  if (state_->thread.joinable()) state_->thread.join();
}

int PortalServer::port() const { return state_->port; }
std::string PortalServer::baseUrl() const { return state_->baseUrl; }
std::string PortalServer::forumBaseUrl() const { return state_->forumBaseUrl(); }
std::string PortalServer::secondaryBaseUrl() const { return state_->baseUrl + "/secondary"; }
const Catalogue& PortalServer::catalogue() const { return state_->catalogue; }
Switches& PortalServer::switches() { return state_->switches; }
const TransferGauge& PortalServer::transfers() const { return state_->transfers; }
const Inbox& PortalServer::inbox() const { return *state_->inbox; }
Inbox& PortalServer::inbox() { return *state_->inbox; }

// Atomic, and read by every wrapped handler on each request, so the change takes effect on the
// next request.
void PortalServer::setStrictIdentity(bool strict) { state_->strictIdentity = strict; }

void PortalServer::setPackageSize(const std::string& bundleId, std::uint64_t bytes) {
  state_->packages->setSize(bundleId, bytes);
}

void PortalServer::setSplashPeriod(std::int64_t startMs, std::int64_t expireMs) {
  setSplash(*state_, {startMs, expireMs});
}

Status PortalServer::setTemplateVersion(const std::string& version) {
  return offerTemplates(*state_, version);
}

std::optional<std::string> PortalServer::packageUrl(const std::string& bundleId,
                                                    const std::string& version) const {
  const Game* g = state_->catalogue.findBundle(bundleId);
  // An empty version selects the bundle's latest; an unknown bundle or version gives no URL.
  const GameVersion* v = !g ? nullptr : version.empty() ? &g->latest() : g->findVersion(version);
  if (!v) return std::nullopt;
  return state_->answers().urls.package(*g, *v);
}

Result<std::filesystem::path> PortalServer::packageFile(const std::string& bundleId,
                                                        const std::string& version) {
  const Game* g = state_->catalogue.findBundle(bundleId);
  const GameVersion* v = !g ? nullptr : version.empty() ? &g->latest() : g->findVersion(version);
  if (!v) return Status::error("the catalogue has no package " + bundleId + " " + version);
  // The store may generate the file now when packages were not prepared at start.
  return state_->packages->ensure(*g, *v);
}

}  // namespace qx::portal
