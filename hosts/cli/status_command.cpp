/*
 * Implements kestrix status. It prints the client's identity values, the network type, the portal
 * URL built by getUrlStr and the launch flags. It then prints the synchronised state: the stored
 * package-information date, the splash period and every queued statistics record with its count.
 * Apart from a usage error when given arguments, the command succeeds.
 */
#include <ostream>

#include "base/string_extension.h"
#include "core/util_net.h"
#include "hosts/cli/command.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "stats/log_collect.h"
#include "sync/splash.h"

namespace qx::cli {
namespace {

// What the last activations brought from the portal, and the statistics waiting for upload.
void printSynchronised(std::ostream& out) {
  // An empty setting means no package information was ever stored, which is printed as "never".
  const std::string packageDate = platform().settings->getString("UpdateCateDate");
  out << "package information date: " << (packageDate.empty() ? "never" : packageDate) << "\n"
      << "splash period: " << QXSplash::beginTime() << " - " << QXSplash::expireTime()
      << " (ms since 1970)\n";
  const auto logs = QXLogCollect::sharedInstance().logs();
  out << "queued statistics: " << logs.size() << " records\n";
  // Each queued record prints as record=count, indented under the total.
  for (const auto& [record, count] : logs) out << "  " << record << "=" << count << "\n";
}

// Any argument is a usage error. Otherwise each value is read from its source when the command
// runs and printed as a "name: value" line.
ExitCode status(Context& context) {
  if (!context.args.empty()) {
    context.err << "kestrix status: takes no arguments\n";
    return kUsage;
  }
  auto yesNo = [](bool b) { return b ? "yes" : "no"; };
  std::ostream& out = context.out;
  out << "version: " << QXZanboUtil::getAppVersion() << "\n"
      << "uuid: " << QXZanboUtil::getUUID() << "\n"
      << "channel: " << QXZanboUtil::getChannelId() << "\n"
      << "template version: " << QXZanboUtil::getLocalPageVersion() << "\n"
      << "network: " << QXUtilNet::networkStatusToString() << "\n"
      << "user agent: " << QXZanboUtil::getCustomUserAgent() << "\n"
      << "portal url: " << QXZanboUtil::getUrlStr(platform().portal.base + "/index.html") << "\n"
      << "first launch: " << yesNo(QXZanboUtil::isFirstLaunch()) << "\n"
      << "first launch of this version: " << yesNo(QXZanboUtil::isFirstLaunchAfterVersionChanged())
      << "\n";
  printSynchronised(out);
  return kSuccess;
}

}  // namespace

void registerStatusCommands(CommandList& list) {
  list.push_back(
      {"status", "", "print the client's identity as the portal sees it",
       "Prints the version, the UUID, the channel, the template version, the network type,\n"
       "the custom user agent, the portal URL with the identity parameters, the launch flags, "
       "what\n"
       "was synchronised (package information date, splash period) and the queued statistics.",
       true, status});
}

}  // namespace qx::cli
