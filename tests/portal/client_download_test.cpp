// The client's transfer facility against the portal: a package download cut by the portal
// resumes from its partial file into a byte-identical package.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "net/http/http_request.h"
#include "support/portal_fixture.h"
#include "support/sandbox_platform.h"

namespace qx::portal {
namespace {

// Records whether the request ended in success or in failure.
class EndRecorder : public HttpRequestDelegate {
 public:
  void requestFinished(const HttpRequestPtr&) override { finished = true; }
  void requestFailed(const HttpRequestPtr&) override { failed = true; }
  bool ended() const { return finished || failed; }
  bool finished = false;
  bool failed = false;
};

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(ClientDownloadTest, PackageCutMidwayResumesToAByteIdenticalFile) {
  test::PortalFixture portal;
  test::SandboxPlatform sandbox({.portal = portal.baseUrl()});
  const std::string bundle = "com.kestrix.games.turbodrift";
  // 2 << 20 is 2097152 bytes, and the portal cuts the first transfer after 700 * 1024 = 716800
  // bytes.
  const std::uint64_t size = 2 << 20, cut = 700 * 1024;
  portal->setPackageSize(bundle, size);
  portal->switches().dropAfter(cut);
  auto url = portal->packageUrl(bundle).value();
  auto destination = sandbox.root() / "download" / "TurboDrift-1.7.ipa";
  std::filesystem::create_directories(destination.parent_path());

  // Both runs use the same destination and .tmp path with resume allowed, so the second continues
  // from what the first left. Each run waits up to 30 seconds.
  auto download = [&] {
    auto request = HttpRequest::create(url);
    request->setDownloadDestinationPath(destination);
    request->setTemporaryFileDownloadPath(destination.string() + ".tmp");
    request->setAllowResumeForFileDownloads(true);
    auto recorder = std::make_shared<EndRecorder>();
    request->setDelegate(recorder);
    request->startAsynchronous();
    EXPECT_TRUE(sandbox.runUntil([&] { return recorder->ended(); }, std::chrono::seconds(30)));
    return std::make_pair(request, recorder);
  };

  auto [first, firstEnd] = download();
  EXPECT_TRUE(firstEnd->failed);
  // The partial file holds exactly the bytes sent before the cut, and nothing reaches the
  // destination until a download completes.
  EXPECT_EQ(std::filesystem::file_size(destination.string() + ".tmp"), cut);
  EXPECT_FALSE(std::filesystem::exists(destination));

  auto [second, secondEnd] = download();
  ASSERT_TRUE(secondEnd->finished);
  // The resume asks for the rest with Range bytes=716800-, and the portal answers 206 Partial
  // Content.
  EXPECT_EQ(second->responseStatusCode(), 206);
  EXPECT_EQ(portal->inbox().last("/files/packages/TurboDrift-1.7.ipa")->header("Range"),
            "bytes=" + std::to_string(cut) + "-");
  auto package = portal->packageFile(bundle);
  ASSERT_TRUE(package);
  EXPECT_EQ(std::filesystem::file_size(destination), size);
  // Comparing with the portal's own package file shows the two pieces joined without a gap or an
  // overlap.
  EXPECT_EQ(fileBytes(destination), fileBytes(*package));
}

}  // namespace
}  // namespace qx::portal
