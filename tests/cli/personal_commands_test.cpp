/*
 * Runs the built kestrix as a child process on a temporary home against the embedded portal. It
 * covers adding, listing and removing favourites, and searching. The search prints the portal's
 * suggestions followed by a local result page address, asks the portal for completions, and saves
 * the search word to the stored history.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stored_list.h"
#include "support/child_process.h"
#include "support/portal_fixture.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

// The favourites and search commands against the embedded portal.
class CliPersonal : public ::testing::Test {
 protected:
  test::ProcessResult kestrix(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (dir_ / "home").string(), "--portal", portal_.baseUrl()});
    return test::runProcess(KESTRIX_CLI_PATH, args, {{"KESTRIX_NETWORK", "wifi"}});
  }

  test::PortalFixture portal_;
  test::TempDir dir_;
};

TEST_F(CliPersonal, FavouritesAreBookmarkedListedAndRemoved) {
  // One bookmark is added with a title and one without, and the one without is listed under a
  // placeholder title.
  ASSERT_EQ(kestrix({"favourites", "add", "http://a/1", "One"}).exitCode, 0);
  ASSERT_EQ(kestrix({"favourites", "add", "http://a/2"}).exitCode, 0);
  auto listed = kestrix({"favourites"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  // The games section is empty, and pages are listed newest first, so the second bookmark comes
  // before the first.
  EXPECT_EQ(listed.out, "games\npages\n  http://a/2  未知标题\n  http://a/1  One\n");
  EXPECT_EQ(kestrix({"favourites", "remove", "http://a/1"}).exitCode, 0);
  // Removing the same address twice fails the second time, exiting with code 1.
  auto missing = kestrix({"favourites", "remove", "http://a/1"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no bookmark or favourite game http://a/1"), std::string::npos);
  // `add` without an address is a usage error, exit code 2.
  EXPECT_EQ(kestrix({"favourites", "add"}).exitCode, 2);
  EXPECT_EQ(kestrix({"favourites"}).out, "games\npages\n  http://a/2  未知标题\n");
}

TEST_F(CliPersonal, SearchPrintsSuggestionsThenTheResultPageAndKeepsTheWord) {
  auto searched = kestrix({"search", "月"});
  ASSERT_EQ(searched.exitCode, 0) << searched.err;
  EXPECT_EQ(searched.out, "  月刃\nfile://" + (dir_ / "home").string() +
                              "/Documents/html/srhout.html?kwds=%E6%9C%88\n");
  // The autocomplete request carries the word unencoded in its `kwd` parameter.
  EXPECT_EQ(portal_->inbox().last("/autocomplete.html")->param("kwd"), "月");
  auto history = readStoredValue(dir_ / "home" / "Documents" / "SearchHistory.cfg");
  ASSERT_TRUE(history);
  // The history holds exactly the one word searched.
  EXPECT_EQ(*history, Value(Array{"月"}));
}

}  // namespace
}  // namespace qx
