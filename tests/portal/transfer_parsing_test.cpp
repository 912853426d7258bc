/*
 * Checks the portal's parsing functions without a server: a Range header read against a body size,
 * the statistics record lines, and the command line with its options, switches and archive mode.
 * Each test feeds a table of inputs and compares the parsed result, or checks that parsing fails
 * for invalid input.
 */
#include <gtest/gtest.h>

#include "portal/cli_options.h"
#include "portal/file_transfer.h"
#include "portal/report_decoding.h"

namespace qx::portal {
namespace {

TEST(ParseRangeTest, SingleRangesAreClampedToTheBody) {
  struct Case {
    const char* header;
    std::optional<ByteRange> expected;
  };
  // With 1000 bytes the last byte is 999, so open or oversized ends are clamped to 999, and a
  // suffix of "-100" gives 900-999.
  const std::uint64_t size = 1000;
  for (const auto& c : std::vector<Case>{
           {"bytes=0-99", ByteRange{0, 99, true}},
           {"bytes=500-", ByteRange{500, 999, true}},
           {"bytes=900-5000", ByteRange{900, 999, true}},
           {"bytes=-100", ByteRange{900, 999, true}},
           {"bytes=-5000", ByteRange{0, 999, true}},
           {"bytes=999-999", ByteRange{999, 999, true}},
           {"bytes=1000-", ByteRange{0, 0, false}},
           {"bytes=-0", ByteRange{0, 0, false}},
           {"bytes=5-1", std::nullopt},
           {"bytes=0-1,5-6", std::nullopt},
           {"items=0-1", std::nullopt},
           {"bytes=x-1", std::nullopt},
           {"bytes=5-y", std::nullopt},
       }) {
    auto range = parseRange(c.header, size);
    // nullopt marks a header that is malformed or is not a single byte range; a range that parses
    // but cannot be satisfied, starting at 1000 or the suffix "-0", is present with satisfiable
    // false.
    ASSERT_EQ(range.has_value(), c.expected.has_value()) << c.header;
    if (!range) continue;
    EXPECT_EQ(range->satisfiable, c.expected->satisfiable) << c.header;
    // Bounds are compared only for satisfiable ranges; the 0, 0 in the other expected values is
    // never checked.
    if (range->satisfiable) {
      EXPECT_EQ(range->first, c.expected->first) << c.header;
      EXPECT_EQ(range->last, c.expected->last) << c.header;
    }
  }
  // An empty body cannot satisfy even "bytes=0-".
  EXPECT_FALSE(parseRange("bytes=0-", 0)->satisfiable);
}

TEST(RecordLinesTest, CountsAreTakenAfterTheLastEqualsSign) {
  // Splitting at the last "=" keeps "=" inside names, so "search`a=b``=12" gives the name
  // "search`a=b``" and the count 12.
  auto upload = parseRecordLines("startup```=3\nsearch`a=b``=12\nusingtime`12``=1");
  ASSERT_EQ(upload.counts.size(), 3u);
  EXPECT_EQ(upload.counts[0], (std::pair<std::string, std::int64_t>("startup```", 3)));
  EXPECT_EQ(upload.counts[1], (std::pair<std::string, std::int64_t>("search`a=b``", 12)));
  EXPECT_TRUE(upload.error.empty());
  // A line without a count sets error.
  auto broken = parseRecordLines("startup```=3\nno count here");
  EXPECT_FALSE(broken.error.empty());
  // Empty input has no lines and so no counts.
  EXPECT_TRUE(parseRecordLines("").counts.empty());
}

TEST(CommandLineTest, ParsesServerOptionsAndSwitches) {
  const char* argv[] = {"kestrix-portal",
                        "--port",
                        "18080",
                        "--data",
                        "/tmp/p",
                        "--throttle",
                        "5000",
                        "--drop-after",
                        "100:2",
                        "--status",
                        "/upgrade.html=503",
                        "--redirect",
                        "/index.html=http://127.0.0.1:1/x",
                        "--delay",
                        "/stat.html=250",
                        "--package-size",
                        "com.a=1048576",
                        "--lenient-identity",
                        "--prepare"};
  // argc comes from the array size, 19 here including the program name.
  auto line = parseCommandLine(static_cast<int>(std::size(argv)), argv);
  ASSERT_TRUE(line) << line.status().message();
  EXPECT_EQ(line->options.port, 18080);
  EXPECT_EQ(line->options.dataDir, "/tmp/p");
  EXPECT_EQ(line->throttle, 5000u);
  // "100:2" splits at the colon into a byte count of 100 and the number 2.
  EXPECT_EQ(line->dropAfter, (std::pair<std::uint64_t, int>(100, 2)));
  // Status, redirect and delay options all become rules, kept in the order given.
  ASSERT_EQ(line->rules.size(), 3u);
  EXPECT_EQ(line->rules[0].second.status, 503);
  EXPECT_EQ(line->rules[1].second.location, "http://127.0.0.1:1/x");
  EXPECT_EQ(line->rules[2].second.delayMs, 250);
  EXPECT_EQ(line->packageSizes.at(0), (std::pair<std::string, std::uint64_t>("com.a", 1048576)));
  // --lenient-identity turns strict identity off, and --prepare sets preparePackages.
  EXPECT_FALSE(line->options.strictIdentity);
  EXPECT_TRUE(line->options.preparePackages);
}

TEST(CommandLineTest, ArchiveModeNeedsOnlyTheArchiveAndItsVersion) {
  const char* argv[] = {"kestrix-portal", "--template-archive", "/tmp/html.zip",
                        "--template-version", "7"};
  auto line = parseCommandLine(static_cast<int>(std::size(argv)), argv);
  ASSERT_TRUE(line) << line.status().message();
  EXPECT_EQ(line->templateArchive, "/tmp/html.zip");
  EXPECT_EQ(line->templateVersion, "7");
  EXPECT_EQ(line->portalBaseUrl, "http://127.0.0.1:18080");
  EXPECT_FALSE(line->withGuide);
  const char* unversioned[] = {"kestrix-portal", "--template-archive", "/tmp/html.zip"};
  // An archive without a version is refused.
  EXPECT_FALSE(parseCommandLine(3, unversioned));
  // --with-guide is accepted even when it comes before the archive options.
  const char* guided[] = {"kestrix-portal", "--with-guide",       "--template-archive",
                          "/tmp/html.zip",  "--template-version", "7"};
  line = parseCommandLine(static_cast<int>(std::size(guided)), guided);
  ASSERT_TRUE(line) << line.status().message();
  EXPECT_TRUE(line->withGuide);
}

TEST(CommandLineTest, RejectsMissingAndMalformedValues) {
  // Each case lacks or spoils one thing: no port, no data, a port that is not a number, status 99,
  // a drop count that is not a number, an empty bundle name, an unknown option, --data with no
  // value, and --with-guide outside archive mode.
  std::vector<std::vector<const char*>> bad = {
      {"--data", "/tmp/p"},
      {"--port", "18080"},
      {"--port", "x", "--data", "/tmp/p"},
      {"--port", "1", "--data", "/tmp/p", "--status", "/a=99"},
      {"--port", "1", "--data", "/tmp/p", "--drop-after", "10:x"},
      {"--port", "1", "--data", "/tmp/p", "--package-size", "=5"},
      {"--port", "1", "--data", "/tmp/p", "--bogus"},
      {"--port", "1", "--data"},
      {"--port", "1", "--data", "/tmp/p", "--with-guide"},
  };
  for (auto args : bad) {
    args.insert(args.begin(), "kestrix-portal");
    // args[1] is the first option of the case, printed so that failures can be told apart.
    EXPECT_FALSE(parseCommandLine(static_cast<int>(args.size()), args.data())) << args[1];
  }
}

}  // namespace
}  // namespace qx::portal
