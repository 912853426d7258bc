#pragma once
// The installed-application registry: the device's user applications (QXMobileInstallation
// browse) by bundle identifier, their display records with names and icons, and opening them
// through their URL schemes.
//
// Threads: every operation may be called from any thread. mutex_ guards the registry map and the
// loading flags; every read, copy and change of the map holds it. A reload runs on the
// high-priority global queue and replaces the map in one step, so readers see the applications
// of one browse or of the next, never a half-filled registry. Observers are called on the reload
// thread, outside the lock.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apps/app_browser_delegate.h"
#include "apps/app_record.h"
#include "apps/engine_base.h"
#include "base/value.h"

class QXAppBrowserEngine final : public QXEngineBase<QXAppBrowserDelegate> {
 public:
  using Text = std::optional<std::string>;

  // Created on first use (thread-safe); one per Services (core/services.h).
  static QXAppBrowserEngine& appBrowserEngine();

  // Reloads the registry in the background. One reload runs at a time; requests made while one
  // runs are merged into one more reload after it, so a change that happened during a browse
  // (an installation finishing) is never missed.
  void reloadAllAppsAsyn();
  bool isLoading() const;

  static std::vector<qx::Value> browseFromLocal();
  // A fresh browse's map for the identifier; the registry is not changed.
  static std::optional<qx::Value> reloadApp(const std::string& identifier);
  void removeApp(const std::string& identifier);
  std::optional<qx::Value> getApp(const std::string& identifier) const;
  bool isInstalled(const std::string& identifier) const;
  std::vector<qx::Value> getAppsList() const;  // copies, by identifier
  std::vector<qx::Value> getMutableAppsList() const { return getAppsList(); }
  std::vector<std::string> getAllIdentifiers() const;
  size_t count() const;
  Text getVersionStringWithIdentifier(const std::string& identifier) const;

  static Text getIdentifierWithInfo(const qx::Value& info);
  // "CFBundleShortVersionString", else "CFBundleVersion".
  static Text getVersionStringWithInfo(const qx::Value& info);
  // The first non-empty of "CFBundleDisplayName", "CFBundleName"; else "CFBundleExecutable".
  static Text getAppNameWithInfo(const qx::Value& info);
  // The display record with its icon; nothing for an absent or empty map.
  static QXAppRecordPtr createAppRecord(const qx::Value& info);
  static QXAppRecordPtr createAppRecordWithIdentifier(const std::string& identifier);
  // The record's icon, found, rounded and stored in the record when it has none yet: the first
  // icon file inside the bundle, "iTunesArtwork" in the home, "icon.png" and its case variants
  // inside the bundle, else the client's "default_icon"; corner radius 0.2 x width.
  static std::optional<qx::Image> adjustRecordIcon(QXAppRecord& record);

  // Whether opening should be tried: true for an identifier that is nowhere to be found (the
  // open then fails and the caller reports it); for a found one, whether it has URL types and is
  // not the client itself.
  bool isCanOpenApp(const std::string& identifier) const;
  // Opens the registered application through the first of its URL schemes that opens.
  bool openApp(const std::string& identifier) const;

  static Text getSelfIdentifier();
  static Text getSelfVersion();
  static Text getSelfDisplayName();
  static bool isSelfApp(const std::string& identifier);

 private:
  QXAppBrowserEngine() = default;
  // The reload passes, on the global queue; ends by clearing loading_.
  void reload();

  mutable std::mutex mutex_;
  std::map<std::string, qx::Value> apps_;
  bool loading_ = false;
  bool reloadAgain_ = false;
};
