#pragma once
// The user agent of the client's web views: the engine's own agent, a blank, and the client's
// custom agent. WebKit accepts an agent only when it reads as product and comment tokens; the
// "; " join that the client holds for its own requests (QXZanboUtil::getFullUserAgent) is not one,
// so WebKit would silently keep its default. Thread-safe.

#include <string>

namespace qx {

// Also fixes the client's full user agent from the engine's own, as the first web view does.
std::string webViewUserAgent(const std::string& engineOwnAgent);

}  // namespace qx
