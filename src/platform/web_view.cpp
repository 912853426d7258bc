/*
 * Each view takes the next value of one atomic process-wide counter, which starts at 0.
 */
#include "platform/web_view.h"

#include <atomic>

namespace qx {
namespace {
std::atomic<int> nextWebViewID{0};
}

WebView::WebView() : id_(nextWebViewID++) {}

}  // namespace qx
