#pragma once
// The state shared by the portal's route handlers (internal to the portal library).
// Handlers run on the server's request threads: the catalogue is immutable, the package store,
// switches and inbox lock themselves, and `mutex` guards the splash period and the template
// version.

#include <httplib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "answers.h"
#include "catalogue.h"
#include "http_server.h"
#include "inbox.h"
#include "package_store.h"
#include "portal_server.h"
#include "switches.h"
#include "transfer_gauge.h"

namespace qx::portal {

struct PortalState {
  explicit PortalState(PortalOptions opts)
      : options(std::move(opts)),
        packages(std::make_unique<PackageStore>(catalogue, options.dataDir / "packages")),
        inbox(std::make_unique<Inbox>(options.dataDir / "received")) {}

  AnswerContext answers() const { return {catalogue, *packages, FileUrls{baseUrl}}; }
  SplashPeriod splashPeriod() {
    std::lock_guard lock(mutex);
    return splash;
  }
  std::string currentTemplateVersion() {
    std::lock_guard lock(mutex);
    return templateVersion;
  }
  std::filesystem::path templateArchive(const std::string& version) const {
    return options.dataDir / "templates" / ("html-" + version + ".zip");
  }
  std::string forumBaseUrl() const { return baseUrl + "/forum"; }

  PortalOptions options;
  Catalogue catalogue;
  std::unique_ptr<PackageStore> packages;
  std::unique_ptr<Inbox> inbox;
  Switches switches;
  TransferGauge transfers;
  HttpServer server;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<bool> strictIdentity{true};
  int port = 0;
  std::string baseUrl;

  std::mutex mutex;
  SplashPeriod splash;          // guarded by mutex
  std::string templateVersion;  // guarded by mutex
};

// Rebuilds the template archive for `version` and offers it from then on.
Status offerTemplates(PortalState& state, const std::string& version);
void setSplash(PortalState& state, SplashPeriod period);

}  // namespace qx::portal
