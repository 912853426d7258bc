// A portal that answers with the wrong shapes: the command fails with the reason, or goes on
// without the answer, and never crashes.

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

// Builds `depth` opening brackets followed by as many closing ones. For example, 3 gives "[[[]]]".
std::string nestedJson(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// One row of the table: a name for the trace, the body served as the game's details, and a
// fragment the error output must contain.
struct HostileGame {
  const char* name;
  std::string answer;  // of "/data/game.json"
  const char* told;    // on standard error
};

class HostilePortal : public ::testing::Test {
 protected:
  test::ProcessResult kestrix(std::vector<std::string> args) {
    // `url("")` gives the server's base address, which becomes the portal root.
    args.insert(args.begin(), {"--home", (dir_ / "home").string(), "--portal", server_.url("")});
    return test::runProcess(KESTRIX_CLI_PATH, args, {{"KESTRIX_NETWORK", "wifi"}});
  }

  test::TempDir dir_;
  test::HttpTestServer server_;
};

TEST_F(HostilePortal, GameDetailsOfTheWrongShapeFailTheDownloadWithTheReason) {
  // The valid remaining fields, appended after a broken `bundle_id` so that only that field is at
  // fault.
  const std::string good = R"("url":"http://127.0.0.1:1/g.ipa","version":"1.0","size":10)";
  const std::vector<HostileGame> table = {
      {"null identifier", R"({"bundle_id":null,)" + good + "}",
       "\"bundle_id\" is missing or not text"},
      {"missing address", R"({"bundle_id":"com.example.g","version":"1.0"})",
       "\"url\" is missing or not text"},
      {"numeric version", R"({"bundle_id":"com.example.g","url":"http://x/g.ipa","version":1})",
       "\"version\" is not text"},
      {"size as text", R"({"bundle_id":"com.example.g","url":"http://x/g.ipa","size":"big"})",
       "\"size\" is not a number of bytes"},
      {"a list", "[1,2]", "the answer is no JSON object"},
      {"nested 100,000 deep", nestedJson(100000), "nested deeper than 256 levels"},
      {"truncated", R"({"bundle_id":"com.ex)", "malformed JSON at byte"},
  };
  // All rows run against one home, so the final check also shows that no failed row left a
  // download behind.
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    // Each row replaces the body served at this path before the download asks for it.
    server_.serve("/data/game.json", {.body = row.answer});
    auto result = kestrix({"download", "1001"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("did not answer the game's details: "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(row.told), std::string::npos) << result.err;
  }
  // A rejected details answer never creates a download record.
  EXPECT_EQ(kestrix({"downloads"}).out, "no downloads\n");
}

TEST_F(HostilePortal, EveryAnswerNestedTooDeepLeavesTheCommandsWorking) {
  const std::string nested = nestedJson(100000);
  // The same deeply nested body is returned for every request the client makes.
  const auto handler = [nested](const httplib::Request&, httplib::Response& res) {
    res.set_content(nested, "application/json");
  };
  // The pattern matches every path, for both GET and POST.
  server_.server().Get(R"(/.*)", handler);
  server_.server().Post(R"(/.*)", handler);
  // `status` still exits 0 when no answer can be parsed: its requests are skipped. `download`
  // needs the details, so it fails and names the depth limit.
  auto status = kestrix({"status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  auto download = kestrix({"download", "1001"});
  EXPECT_EQ(download.exitCode, 1);
  EXPECT_NE(download.err.find("nested deeper than 256 levels"), std::string::npos) << download.err;
}

}  // namespace
}  // namespace qx
