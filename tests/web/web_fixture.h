#pragma once
// A sandbox with local pages under Documents/html and a fake web view behind a bridge.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/sandbox.h"
#include "support/sandbox_platform.h"
#include "web/api_bridge.h"
#include "web/fake_web_view.h"

namespace qx::test {

class WebTest : public ::testing::Test {
 protected:
  explicit WebTest(SandboxOptions options = {}) : sandbox_(std::move(options)) {
    std::filesystem::create_directories(pagesDir());
    std::ofstream(pagesDir() / "index.html") << "<html></html>";
  }

  std::filesystem::path pagesDir() const { return QXSandbox::docPath() / "html"; }
  std::string localPage() const { return "file://" + (pagesDir() / "index.html").string(); }

  // A web view showing the page, with a bridge.
  std::shared_ptr<FakeWebView> openView(const std::string& url) {
    auto view = std::make_shared<FakeWebView>(url);
    bridges_.push_back(std::make_unique<QXApiBridge>(view));
    return view;
  }

  bool runUntil(const std::function<bool()>& condition) { return sandbox_.runUntil(condition); }
  // Runs the main queue through chains of posted work: each round lets every task queued before
  // it run, and a chain of script completions advances one step per round.
  void drain(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
      bool reached = false;
      platform().mainQueue->post([&reached] { reached = true; });
      ASSERT_TRUE(sandbox_.runUntil([&reached] { return reached; }));
    }
  }

  SandboxPlatform sandbox_;
  std::vector<std::unique_ptr<QXApiBridge>> bridges_;
};

}  // namespace qx::test
