// The module WebKit loads into each web process of the client: it sends every page image request
// to the client's image scheme, which the client answers from its image cache or by a native
// fetch. The decision is the address alone (no list of registered images, no user-agent test),
// so an image request never goes to the network from the web process.

#include <webkit/webkit-web-process-extension.h>

#include "web/page_image_address.h"

namespace {

gboolean onSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri && qx::isPageImageAddress(uri))
    webkit_uri_request_set_uri(request, qx::pageImageSchemeAddress(uri).c_str());
  return FALSE;
}

void onPageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(
    WebKitWebProcessExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
}
