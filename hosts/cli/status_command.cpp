#include <ostream>

#include "core/string_extension.h"
#include "core/util_net.h"
#include "core/zanbo_util.h"
#include "hosts/cli/command.h"
#include "platform/platform.h"

namespace qx::cli {
namespace {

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
      << "first launch of this version: " << yesNo(QXZanboUtil::isFirstLaunchAfterVersionChanged()) << "\n";
  return kSuccess;
}

}  // namespace

void registerStatusCommands(CommandList& list) {
  list.push_back({"status", "", "print the client's identity as the portal sees it",
                  "Prints the version, the UUID, the channel, the template version, the network type,\n"
                  "the custom user agent, the portal URL with the identity parameters, and the launch flags.",
                  false, status});
}

}  // namespace qx::cli
