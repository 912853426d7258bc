/*
 * Serves the page-image URI scheme to WebKit. installPageImages registers it once on the default
 * web context, along with the web-process extensions directory, and marks it secure. Each request
 * whose address pageImageAddressOf maps is answered through the shared web view proxy, which is
 * told whether the requesting view has a bridge (local browser) or not (web browser). Its reply
 * becomes a scheme response with status, body and content type; unmapped addresses fail with a
 * not-found error.
 */
#include "hosts/gtk/page_images.h"

#include <webkit/webkit.h>

#include "base/log.h"
#include "hosts/gtk/gtk_web_view.h"
#include "web/page_image_address.h"
#include "web/web_view_proxy.h"

namespace qx::gtk_host {
namespace {

void answer(WebKitURISchemeRequest* request, const QXWebViewResponse& response) {
  // The body goes into a memory stream with its length given; the local references are dropped
  // once the request is finished.
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  if (!response.contentType.empty())
    webkit_uri_scheme_response_set_content_type(reply, response.contentType.c_str());
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void onImageRequest(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const std::string address = uri ? uri : "";
  auto url = pageImageAddressOf(address);
  if (!url) {
    logLine("page images: nothing answers " + address);
    GError* error =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page image at %s", address.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto browser = GtkWebView::hasBridge(webkit_uri_scheme_request_get_web_view(request))
                     ? QXWebViewProxy::Browser::Local
                     : QXWebViewProxy::Browser::Web;
  // The request is referenced so it stays alive until the proxy's callback answers and releases
  // it.
  g_object_ref(request);
  QXWebViewProxy::sharedInstance().answerImage(*url, browser,
                                               [request](QXWebViewResponse response) {
                                                 answer(request, response);
                                                 g_object_unref(request);
                                               });
}

}  // namespace

std::filesystem::path webProcessModuleDirectory() {
  std::error_code error;
  // On failure the path is empty, so the result is the module directory name alone, relative.
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return program.parent_path() / kWebProcessModuleDir;
}

void installPageImages(const std::filesystem::path& moduleDirectory) {
  static bool installed = false;
  // Later calls do nothing; the first directory given stays in effect.
  if (installed) return;
  installed = true;
  WebKitWebContext* context = webkit_web_context_get_default();
  if (!std::filesystem::exists(moduleDirectory))
    logLine("page images: no web process module in " + moduleDirectory.string());
  webkit_web_context_set_web_process_extensions_directory(context, moduleDirectory.c_str());
  webkit_web_context_register_uri_scheme(context, kPageImageScheme, onImageRequest, nullptr,
                                         nullptr);
  // Secure, so that an https page shows its images rather than blocking them as mixed content.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), kPageImageScheme);
}

}  // namespace qx::gtk_host
