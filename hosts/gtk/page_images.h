#pragma once
// Page images in the desktop client: WebKit loads the web process module (kestrix-web-process/,
// beside the program) that sends every page image request to the client's image scheme, and the
// client answers that scheme through QXWebViewProxy. A local browser's view (one with the bridge)
// is answered as a local browser, any other as the web browser. A scheme request that names no
// page image gets an error at once, so no request waits for an answer that never comes.
//
// Main thread. Call before the first web view is made: WebKit reads the module directory when it
// starts its first web process.

#include <filesystem>

namespace qx::gtk_host {

inline constexpr const char* kWebProcessModuleDir = "kestrix-web-process";

// The module directory beside the running program.
std::filesystem::path webProcessModuleDirectory();

// Sets up the default web context once per process; later calls change nothing.
void installPageImages(const std::filesystem::path& moduleDirectory);

}  // namespace qx::gtk_host
