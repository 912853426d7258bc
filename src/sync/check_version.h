#pragma once
// The client's own upgrade check: asks "/upgrade.html" with the client and system versions and
// treats any non-empty JSON object as an offer, which the user may accept; the new package then
// joins the ordinary download queue. Silent after every launch (tag 1), or with the progress
// indicator and a retry dialogue from the settings screen (tag 2).
//
// One instance; requests start from any thread, their callbacks, the alerts and the indicator
// run on the main queue, where selfDownloadRecord is read and written.

#include <functional>
#include <memory>
#include <string>

#include "apps/download_record.h"
#include "net/http/http_types.h"

class QXCheckVersion {
 public:
  enum Tag { kSilent = 1, kWithIndicator = 2 };
  // The update engine's upgrade record for an identifier, when it has one.
  using UpgradeRecordLookup = std::function<QXDownloadRecordPtr(const std::string& identifier)>;

  static QXCheckVersion& sharedCheckVersion();

  void checkVersion();
  void checkVersionAndShowIndicator();
  void checkVersionWithTag(int tag);

  void requestFinished(const qx::HttpRequestPtr& request);
  void requestFailed(const qx::HttpRequestPtr& request);

  // The record built from the last offer (none before).
  QXDownloadRecordPtr selfDownloadRecord() const { return selfDownloadRecord_; }
  // Where accepting an offer looks for an upgrade record of the client first; the update engine
  // unless replaced.
  void setUpgradeRecordLookup(UpgradeRecordLookup lookup) {
    upgradeRecordLookup_ = std::move(lookup);
  }

 private:
  QXCheckVersion();
  void acceptOffer();

  QXDownloadRecordPtr selfDownloadRecord_;
  UpgradeRecordLookup upgradeRecordLookup_;
};
