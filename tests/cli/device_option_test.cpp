/*
 * Checks, with the client's status command, where the virtual device is created: the --device
 * option first, then KESTRIX_DEVICE, then "Device" under the home.
 */
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// The virtual device lives under the application root unless --device or KESTRIX_DEVICE moves it.
TEST(CliDevice, DeviceDirectoryFollowsTheOptionThenTheEnvironment) {
  test::TempDir dir;
  struct Case {
    std::vector<std::string> options;
    std::string env;
    fs::path expected;
  };
  // An empty KESTRIX_DEVICE counts as unset. The third case sets both, and the option wins.
  for (const Case& c :
       {Case{{}, "", dir / "home/Device"}, Case{{}, (dir / "from-env").string(), dir / "from-env"},
        Case{{"--device", (dir / "chosen").string()}, (dir / "from-env").string(), dir / "chosen"},
        Case{{"--device=" + (dir / "joined").string()}, "", dir / "joined"}}) {
    std::vector<std::string> args{"--home", (dir / "home").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("status");
    const auto result = test::runProcess(KESTRIX_CLI_PATH, args,
                                         {{"KESTRIX_NETWORK", "wifi"}, {"KESTRIX_DEVICE", c.env}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_directory(c.expected / "Applications")) << c.expected;
    std::error_code ec;
    // Each case's directory is removed, and a missing one is ignored, so no case sees a directory
    // left by an earlier one.
    fs::remove_all(c.expected, ec);
  }
}

}  // namespace
}  // namespace qx
