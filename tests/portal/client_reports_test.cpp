// The client's own request classes and codings against the portal: activation and crash
// reports as form requests in both encodings, and a statistics upload in its envelope.

#include <gtest/gtest.h>

#include "base/util_coding.h"
#include "net/http/http_form_request.h"
#include "net/util_gzip.h"
#include "net/util_m9.h"
#include "support/portal_fixture.h"
#include "support/sandbox_platform.h"

namespace qx::portal {
namespace {

// Only notes that the request ended, whether it succeeded or failed.
class EndRecorder : public HttpRequestDelegate {
 public:
  void requestFinished(const HttpRequestPtr&) override { ended = true; }
  void requestFailed(const HttpRequestPtr&) override { ended = true; }
  bool ended = false;
};

class ClientReportsTest : public ::testing::Test {
 protected:
  // Sends the request and runs the loop until it ends; its HTTP status.
  int send(const HttpRequestPtr& request) {
    auto recorder = std::make_shared<EndRecorder>();
    request->setDelegate(recorder);
    request->startAsynchronous();
    EXPECT_TRUE(sandbox.runUntil([&] { return recorder->ended; }));
    return request->responseStatusCode();
  }
  // Copies the characters of text into a byte buffer for gzip.
  static Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

  test::PortalFixture portal;
  test::SandboxPlatform sandbox{{.portal = portal.baseUrl()}};
};

TEST_F(ClientReportsTest, FormReportsArriveDecodedInEitherEncoding) {
  const std::string info =
      "imei=&imsi=&model=iPhone&osVersion=6.1&deviceName=iPhone 5&"
      "screenResolution=568x320&mac_address=&udid=ab+/=";
  // The crash text carries newlines, +, = and &, which a URL-encoded form must escape, and it must
  // arrive unchanged.
  const std::string crash = "\nExceptionName:\nNSRangeException\nReason:\nindex 3 + 1 = 4 & more\n";
  // Each encoding sends one activation and one crash report, so two of each are expected.
  for (auto format :
       {HttpFormRequest::PostFormat::UrlEncoded, HttpFormRequest::PostFormat::Multipart}) {
    auto activation = HttpFormRequest::create(portal.protocolUrl("/init.html"));
    activation->setPostFormat(format);
    // The data field is the base64 of the gzipped device info, and the portal must decode it back
    // to the exact string.
    activation->addPostValue("data",
                             QXUtilCoding::base64Encode(*QXUtilGzip::gzipData(bytesOf(info))));
    EXPECT_EQ(send(activation), 200);
    auto report = HttpFormRequest::create(portal.protocolUrl("/log.html"));
    report->setPostFormat(format);
    report->addPostValue("msg", crash);
    EXPECT_EQ(send(report), 200);
  }
  auto activations = portal->inbox().activations();
  ASSERT_EQ(activations.size(), 2u);
  for (const auto& a : activations) EXPECT_EQ(a.info, info);
  auto crashes = portal->inbox().crashes();
  ASSERT_EQ(crashes.size(), 2u);
  for (const auto& c : crashes) EXPECT_EQ(c.text, crash);
}

TEST_F(ClientReportsTest, StatisticsEnvelopeOfTheClientIsCounted) {
  // Each line is a backtick-separated key, then =, then a count, and the portal must total the
  // counts per key.
  const std::string lines = "startup```=3\nnetwork`wifi`China Mobile`42=1\ndownsuccess`1001``=2";
  auto request = HttpRequest::create(portal.protocolUrl("/stat.html", "sv=3"));
  request->setRequestMethod("POST");
  // The body is the gzipped lines passed through QXUtilM9::M9Encode, sent as a raw POST body
  // rather than a form.
  request->setPostBody(*QXUtilM9::M9Encode(*QXUtilGzip::gzipData(bytesOf(lines))));
  EXPECT_EQ(send(request), 200);
  auto counts = portal->inbox().statisticCounts();
  EXPECT_EQ(counts, (std::map<std::string, std::int64_t>{{"startup```", 3},
                                                         {"network`wifi`China Mobile`42", 1},
                                                         {"downsuccess`1001``", 2}}));
  // The statistics upload must raise no identity problem at the portal.
  EXPECT_TRUE(portal->inbox().identityProblems().empty());
}

}  // namespace
}  // namespace qx::portal
