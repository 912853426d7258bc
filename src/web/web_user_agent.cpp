/*
 * Builds the web-view user agent from the engine's own agent and, as a side effect, records that
 * agent with QXZanboUtil.
 */
#include "web/web_user_agent.h"

#include "net/zanbo_util.h"

namespace qx {

std::string webViewUserAgent(const std::string& engineOwnAgent) {
  QXZanboUtil::setWebViewUserAgent(engineOwnAgent);
  return engineOwnAgent + " " + QXZanboUtil::getCustomUserAgent();
}

}  // namespace qx
