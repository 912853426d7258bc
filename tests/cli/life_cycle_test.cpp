// Every command runs inside the client's life cycle: reports, synchronisation and statistics
// reach the portal around the command.

#include <gtest/gtest.h>

#include <sstream>

#include "support/child_process.h"
#include "support/portal_fixture.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

test::ProcessResult kestrixStatus(const std::filesystem::path& home, const std::string& portal) {
  return test::runProcess(KESTRIX_CLI_PATH, {"--home", home.string(), "--portal", portal, "status"},
                          {{"KESTRIX_NETWORK", "wifi"}});
}

std::string field(const std::string& out, const std::string& name) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(name + ": ")) return line.substr(name.size() + 2);
  }
  return "<missing>";
}

TEST(CliLifeCycle, StatusRunsBetweenActivationAndResignation) {
  test::PortalFixture portal;
  test::TempDir dir;

  auto first = kestrixStatus(dir / "home", portal.baseUrl());
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(field(first.out, "package information date"),
            std::to_string(portal->catalogue().updateDate()));
  // The collector's first tick (2 s) may already have sent the records of a slow start.
  EXPECT_NE(field(first.out, "queued statistics"), "<missing>");
  auto& inbox = portal->inbox();
  EXPECT_EQ(inbox.count("/init.html"), 1u);
  EXPECT_EQ(inbox.statisticCounts()["startup```"], 1);  // uploaded on the way out

  auto second = kestrixStatus(dir / "home", portal.baseUrl());
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(inbox.count("/init.html"), 1u);
  EXPECT_EQ(inbox.statisticCounts()["startup```"], 2);
  EXPECT_NE(field(second.out, "template version"), "");
}

}  // namespace
}  // namespace qx
