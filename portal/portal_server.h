#pragma once
// The embedded portal: an HTTP server over the catalogue that answers the client's protocol
// endpoints, serves pages, packages, icons, splash images and templates, and records what it
// receives. One server plays the portal host, the forum host (forumBaseUrl) and the secondary
// host (secondaryBaseUrl).
//
// start() and stop() are called by the owner; every other member may be called from any thread
// while the server runs (switches and read-back are internally locked).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "catalogue.h"
#include "inbox.h"
#include "switches.h"
#include "transfer_gauge.h"

namespace qx::portal {

struct PortalState;

struct PortalOptions {
  std::string host = "127.0.0.1";
  int port = 0;                   // 0 picks a free port
  std::filesystem::path dataDir;  // packages, templates and received reports go here
  std::filesystem::path cataloguePath = Catalogue::defaultPath();
  std::filesystem::path templateDir;  // empty: the templates shipped with the portal
  // Refuse protocol requests whose identity parameters are incomplete (400, plain text); when
  // false they are only recorded.
  bool strictIdentity = true;
  bool preparePackages = false;  // generate every package at start instead of on first request
  std::string clientBundleId = "com.kestrix.client";
  // Called once the port is bound, before serving starts (the program announces its port).
  std::function<void(int port)> onListening;
};

class PortalServer {
 public:
  explicit PortalServer(PortalOptions options);
  ~PortalServer();
  PortalServer(const PortalServer&) = delete;
  PortalServer& operator=(const PortalServer&) = delete;

  // Loads the catalogue, prepares the data directory, binds and serves on a thread of its own.
  Status start();
  // Serves on the calling thread until stop() is called from elsewhere (for the program).
  Status run();
  void stop();

  int port() const;
  std::string baseUrl() const;           // "http://127.0.0.1:PORT"
  std::string forumBaseUrl() const;      // the forum host: baseUrl() + "/forum"
  std::string secondaryBaseUrl() const;  // the secondary host: baseUrl() + "/secondary"
  const Catalogue& catalogue() const;

  // Switches.
  Switches& switches();
  void setStrictIdentity(bool strict);
  void setPackageSize(const std::string& bundleId, std::uint64_t bytes);
  void setSplashPeriod(std::int64_t startMs, std::int64_t expireMs);
  Status setTemplateVersion(const std::string& version);

  // Packages: the URL and the generated file of a bundle's version (its newest when empty).
  std::optional<std::string> packageUrl(const std::string& bundleId,
                                        const std::string& version = "") const;
  Result<std::filesystem::path> packageFile(const std::string& bundleId,
                                            const std::string& version = "");

  // Read-back of what was received.
  const TransferGauge& transfers() const;  // file transfers running now and at most at once
  const Inbox& inbox() const;
  Inbox& inbox();

 private:
  std::unique_ptr<PortalState> state_;
};

}  // namespace qx::portal
