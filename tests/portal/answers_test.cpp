#include "portal/answers.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qx::portal {
namespace {

constexpr char kCatalogue[] = R"({
  "update_date": 1700000000000, "template_version": "5",
  "categories": [{"id": 1, "name": "角色扮演"}],
  "games": [
    {"game_id": 1, "bundle_id": "com.kestrix.client", "name": "Kestrix", "display_name": "Kestrix",
     "listed": false, "versions": [{"version": "1.5", "build": "1.5.0", "size": 1000},
                                   {"version": "1.6", "build": "1.6.0", "size": 2000}]},
    {"game_id": 7, "bundle_id": "com.example.dragon", "name": "Dragon", "display_name": "Dragon Vale",
     "category_id": 1, "type": 1, "flags": 5, "description": "d",
     "versions": [{"version": "1.0", "build": "1", "size": 3000}, {"version": "1.10", "build": "2", "size": 4000}]},
    {"game_id": 8, "bundle_id": "com.example.chess", "name": "Chess", "display_name": "象棋",
     "category_id": 1, "type": 0, "flags": 0, "versions": [{"version": "2.0", "build": "20", "size": 5000}]}
  ]})";

std::string toJsonKeys(const Value& map) {
  std::string keys;
  // Joins keys in the order map() yields them. The expected string below is not alphabetical, so
  // it also pins that order.
  for (const auto& [key, value] : map.map()) keys += (keys.empty() ? "" : ",") + key;
  return keys;
}

class AnswersTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: packages needs catalogue and dir, and ctx needs
  // catalogue and packages, so this order must stay.
  Catalogue catalogue = *Catalogue::parse(kCatalogue);
  test::TempDir dir;
  PackageStore packages{catalogue, dir.path()};
  AnswerContext ctx{catalogue, packages, FileUrls{"http://127.0.0.1:1"}};
};

TEST(CompareVersionsTest, ComparesComponentsNumerically) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Components compare as numbers, so 1.10 > 1.9 and 2 < 10. Missing components count as zero, so
  // 1.2 equals 1.2.0 and empty equals 0. By the last case, 1.5b equals 1.5.
  for (auto c : {Case{"1.10", "1.9", 1}, Case{"1.2", "1.2.0", 0}, Case{"1.2", "1.2.1", -1},
                 Case{"2", "10", -1}, Case{"", "0", 0}, Case{"1.5b", "1.5", 0}}) {
    EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(CatalogueTest, RejectsDuplicatesAndGamesWithoutVersions) {
  // Each games list is invalid in its own way: an empty versions list, a repeated bundle_id, or a
  // repeated game_id.
  for (const char* games :
       {R"([{"game_id": 1, "bundle_id": "a", "name": "A", "versions": []}])",
        R"([{"game_id": 1, "bundle_id": "a", "name": "A", "versions": [{"version": "1"}]},
               {"game_id": 2, "bundle_id": "a", "name": "B", "versions": [{"version": "1"}]}])",
        R"([{"game_id": 1, "bundle_id": "a", "name": "A", "versions": [{"version": "1"}]},
               {"game_id": 1, "bundle_id": "b", "name": "B", "versions": [{"version": "1"}]}])"}) {
    EXPECT_FALSE(Catalogue::parse(std::string(R"({"games": )") + games + "}")) << games;
  }
  // A top-level array is not a catalogue either.
  EXPECT_FALSE(Catalogue::parse("[]"));
}

TEST(CatalogueTest, ShippedCatalogueOffersEnoughGamesAndAClientUpgrade) {
  auto catalogue = Catalogue::load(Catalogue::defaultPath());
  ASSERT_TRUE(catalogue) << catalogue.status().message();
  // Reads the catalogue file that ships, so these bounds concern its content, not the sample
  // catalogue above.
  EXPECT_GE(listedGames(*catalogue).size(), 20u);
  EXPECT_GE(catalogue->categories().size(), 3u);
  const Game* client = catalogue->findBundle("com.kestrix.client");
  ASSERT_NE(client, nullptr);
  EXPECT_GT(compareVersions(client->latest().version, "1.5"), 0);
}

TEST_F(AnswersTest, PackageInformationIsSentUntilTheClientIsCurrent) {
  struct Case {
    const char* lut;
    size_t entries;
  };
  // lut is compared with update_date 1700000000000. An earlier value gets both entries and an
  // equal or later one gets none. An empty or non-numeric value is treated as out of date.
  for (auto c : {Case{"1357798946598", 2}, Case{"1700000000000", 0}, Case{"1800000000000", 0},
                 Case{"", 2}, Case{"12abc", 2}}) {
    Value answer = packageInfo(ctx, c.lut);
    EXPECT_EQ(answer["update_date"].asInt(), 1700000000000) << c.lut;
    EXPECT_EQ(answer["pkg_info"].array().size(), c.entries) << c.lut;
  }
  Value first = packageInfo(ctx, "")["pkg_info"].array().at(0);
  EXPECT_EQ(toJsonKeys(first), "pkg_name,category_id,category,game_id,type");
}

TEST_F(AnswersTest, UpdatesOfferOnlyNewerPackagesOfKnownBundles) {
  // Trace: dragon 1.9 < 1.10 is offered, chess 2.0 is current, and the unknown bundle is ignored.
  // The unlisted client 1.5 < 1.6 is still offered, which gives two offers.
  Value installed = Array{
      Map{{"pkgName", "com.example.dragon"}, {"versionCode", "1.9"}},  // 1.9 < 1.10
      Map{{"pkgName", "com.example.chess"}, {"versionCode", "2.0"}},   // current
      Map{{"pkgName", "com.example.unknown"}, {"versionCode", "0.1"}},
      Map{{"pkgName", "com.kestrix.client"}, {"versionCode", "1.5"}},
      Map{{"pkgName", "com.example.dragon"}},  // no version: skipped, the offer above stays
  };
  Value offers = updates(ctx, installed);
  ASSERT_EQ(offers.map().size(), 2u);
  const Value& dragon = offers["com.example.dragon"];
  EXPECT_EQ(dragon["versionName"].asString(), "1.10");
  // The file name uses the game's name, not its display name: Dragon-1.10.ipa.
  EXPECT_EQ(dragon["appUrl"].asString(), "http://127.0.0.1:1/files/packages/Dragon-1.10.ipa");
  EXPECT_EQ(dragon["size"].asInt(), 4000);
  EXPECT_EQ(dragon["gameId"].asInt(), 7);
  EXPECT_EQ(dragon["categoryId"].asInt(), 1);
  EXPECT_EQ(dragon["category"].asString(), "角色扮演");
  EXPECT_EQ(dragon["gameType"].asInt(), 1);
  EXPECT_TRUE(offers.find("com.kestrix.client"));
  // A single map instead of an array of installed packages yields no offers.
  EXPECT_TRUE(updates(ctx, Map{{"pkgName", "x"}}).map().empty());
}

TEST_F(AnswersTest, ClientUpgradeIsOfferedOnlyToOlderClients) {
  // An upgrade is offered only when the installed version is below the latest, 1.6 here. The same
  // version, a newer one or another bundle gets an empty map.
  Value offer = clientUpgrade(ctx, "com.kestrix.client", "1.5");
  EXPECT_EQ(offer["versionName"].asString(), "1.6");
  EXPECT_EQ(offer["size"].asInt(), 2000);
  EXPECT_EQ(offer["appUrl"].asString(), "http://127.0.0.1:1/files/packages/Kestrix-1.6.ipa");
  EXPECT_TRUE(offer.find("description") && offer.find("iconUrl"));
  EXPECT_TRUE(clientUpgrade(ctx, "com.kestrix.client", "1.6").map().empty());
  EXPECT_TRUE(clientUpgrade(ctx, "com.kestrix.client", "2.0").map().empty());
  EXPECT_TRUE(clientUpgrade(ctx, "com.other", "1.0").map().empty());
}

TEST_F(AnswersTest, TemplateUpgradeFollowsTheVersion) {
  // When the first version is below the second, or is empty, an upgrade to html-5.zip is offered.
  // Equal versions give upgrade false, and a higher first version gets no URL.
  EXPECT_TRUE(templateUpgrade(ctx, "4", "5")["upgrade"].asBool());
  EXPECT_EQ(templateUpgrade(ctx, "", "5")["url"].asString(),
            "http://127.0.0.1:1/files/templates/html-5.zip");
  EXPECT_FALSE(templateUpgrade(ctx, "5", "5")["upgrade"].asBool());
  EXPECT_FALSE(templateUpgrade(ctx, "6", "5").find("url"));
}

TEST_F(AnswersTest, FlagsAreAnsweredForKnownIdsOnly) {
  // Ids are accepted as numeric strings or integers. 99 is unknown, x7 is not a number and a map
  // is no id, so only 7 and 8 answer, with their catalogue flags 5 and 0.
  Value flags = gameFlags(ctx, Array{Value("7"), Value(8), Value("99"), Value("x7"), Value(Map{})});
  EXPECT_EQ(flags.map().size(), 2u);
  EXPECT_EQ(flags["7"].asInt(), 5);
  EXPECT_EQ(flags["8"].asInt(), 0);
}

TEST_F(AnswersTest, SuggestionsMatchNamesOfListedGames) {
  struct Case {
    const char* keyword;
    std::vector<std::string> names;
  };
  // Matching ignores case and checks the name as well as the display name, but answers with the
  // display name, so CHESS finds 象棋. The unlisted client and an empty keyword find nothing.
  for (const auto& c : {Case{"drag", {"Dragon Vale"}}, Case{"象", {"象棋"}},
                        Case{"CHESS", {"象棋"}}, Case{"kestrix", {}}, Case{"", {}}}) {
    std::vector<std::string> names;
    Value answer = suggestions(ctx, c.keyword);
    for (const auto& s : answer.array()) names.push_back(s["name"].asString());
    EXPECT_EQ(names, c.names) << c.keyword;
  }
}

}  // namespace
}  // namespace qx::portal
