/*
 * Drives an in-process portal over HTTP. Each test gets a fresh server from its PortalFixture
 * member and sends requests through httplib clients. It then checks the answers and also what the
 * server kept, read through the fixture's inbox, switches and catalogue. Switches are set before
 * the requests they are meant to change: forced statuses, redirects, delays, throttling and
 * dropped connections. Helpers read PNG sizes and produce gzip bodies so answers can be checked
 * byte for byte. Two tests work without the fixture: one writes a template archive directly and
 * one runs the portal as a separate program.
 */
#include "portal/portal_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <sstream>

#include "archive_reader.h"
#include "base/util_coding.h"
#include "base/value_json.h"
#include "net/util_gzip.h"
#include "net/util_m9.h"
#include "portal/template_archive.h"
#include "support/portal_fixture.h"

namespace qx::portal {
namespace {

using test::kTestIdentityQuery;

constexpr char kGame[] = "com.kestrix.games.starharbor";

// Reads a whole file as raw bytes, for comparison with a downloaded body.
std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Returns an empty string when compression fails.
std::string gzip(const std::string& text) {
  auto bytes = QXUtilGzip::gzipData(Bytes(text.begin(), text.end()));
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A PNG's width and height; nothing for bytes that are not one.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& png) {
  // Big-endian 32-bit read at offset at; in a PNG the IHDR width sits at byte 16 and the height at
  // byte 20, after the 8-byte signature, the chunk length and the chunk type.
  auto be32 = [&](size_t at) {
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  // Bytes 1 to 3 of a PNG signature are "PNG", and more than 24 bytes are needed so be32(20) can
  // read bytes 20 to 23; a 404 body fails these checks and gives {0, 0}.
  return png.size() > 24 && png.compare(1, 3, "PNG") == 0 ? std::pair{be32(16), be32(20)}
                                                          : std::pair{0u, 0u};
}

class PortalServerTest : public ::testing::Test {
 protected:
  // A path with the identity parameters and `extra`, relative to the server.
  static std::string target(const std::string& path, const std::string& extra = "") {
    // For example target("/stat.html", "sv=3") gives "/stat.html?" plus the identity query plus
    // "&sv=3".
    return path + "?" + kTestIdentityQuery + (extra.empty() ? "" : "&" + extra);
  }
  // Each call builds a separate client, so requests within one test share no connection.
  httplib::Client client() {
    httplib::Client c("127.0.0.1", portal->port());
    c.set_read_timeout(10, 0);
    return c;
  }

  test::PortalFixture portal;
};

TEST_F(PortalServerTest, ProtocolRequestsWithoutCompleteIdentityAreRefusedAndRecorded) {
  const std::string uuid = "uuid=0F8E7A6B-1C2D-4E3F-8A9B-0C1D2E3F4A5B";
  const std::string rest = "ch=KD_18&template_version=1";
  struct Case {
    std::string query;
    int status;
  };
  // The first two cases are complete, because an empty template_version still counts as given;
  // each of the other six lacks or spoils one parameter, so six problems are expected.
  for (const auto& c : std::vector<Case>{
           {std::string(kTestIdentityQuery), 200},
           {"platform=ios&version=1.5&" + uuid + "&ch=KD_18&template_version=", 200},
           {"version=1.5&" + uuid + "&" + rest, 400},
           {"platform=android&version=1.5&" + uuid + "&" + rest, 400},
           {"platform=ios&" + uuid + "&" + rest, 400},
           {"platform=ios&version=1.5&uuid=123&" + rest, 400},
           {"platform=ios&version=1.5&" + uuid + "&template_version=1", 400},
           {"platform=ios&version=1.5&" + uuid + "&ch=KD_18", 400},
       }) {
    auto res = client().Get("/getpkginfo.html?" + c.query + "&lut=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << c.query;
    // Error answers are plain text, so a client never takes them for a JSON answer.
    if (c.status == 400) {
      EXPECT_FALSE(parseJson(res->body)) << res->body;
    }
  }
  EXPECT_EQ(portal->inbox().identityProblems().size(), 6u);

  // With strict identity off the request is answered, but the missing parameter is still recorded.
  portal->setStrictIdentity(false);
  auto res = client().Get("/upgrade.html?vc=1.5&api_version=6.0");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(portal->inbox().identityProblems().back(),
            "/upgrade.html: missing identity parameter platform");
}

TEST_F(PortalServerTest, PagesAndFilesNeedNoIdentityButRecordTheUserAgent) {
  httplib::Headers agent = {{"User-Agent", "Mozilla/5.0; KestrixClient/ios ve/1.5"}};
  for (const char* path :
       {"/index.html?wk=yy", "/search.html?keyword=%E9%BE%99&template_id=642&text=iphsearch",
        "/Index.htm?forceModelType=touch&text=iphclient_shequ", "/data/categories.json",
        "/files/icons/1001.png"}) {
    auto res = client().Get(path, agent);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << path;
  }
  // The inbox keeps query parameters percent-decoded, as the keyword check shows.
  auto search = portal->inbox().last("/search.html");
  ASSERT_TRUE(search);
  EXPECT_EQ(search->userAgent, "Mozilla/5.0; KestrixClient/ios ve/1.5");
  EXPECT_EQ(search->param("keyword"), "龙");
  EXPECT_EQ(search->header("user-agent"), search->userAgent);
  EXPECT_TRUE(portal->inbox().identityProblems().empty());
}

TEST_F(PortalServerTest, TheGamesPicturesAreDrawnPerGameAndTheDetailsNameThem) {
  struct Case {
    std::string path;
    int status;
    std::pair<std::uint32_t, std::uint32_t> size;
  } cases[] = {
      {"/files/icons/1001.png", 200, {57, 57}},     {"/files/shots/1001-3.png", 200, {180, 320}},
      {"/files/banners/1001.png", 200, {656, 240}}, {"/files/shots/1001-4.png", 404, {0, 0}},
      {"/files/icons/999.png", 404, {0, 0}},
  };
  // Game 1001 has only three screenshots, so shot 4 is 404, and game 999 is unknown; neither body
  // is a PNG, so pngSize gives {0, 0}.
  for (const auto& c : cases) {
    auto res = client().Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    EXPECT_EQ(pngSize(res->body), c.size) << c.path;
  }
  // Each game its own pictures, the same on every request.
  EXPECT_NE(client().Get("/files/icons/1001.png")->body,
            client().Get("/files/icons/1002.png")->body);
  EXPECT_EQ(client().Get("/files/icons/1001.png")->body,
            client().Get("/files/icons/1001.png")->body);

  auto details = parseJson(client().Get("/data/game.json?gid=1001")->body).value();
  // Screenshot URLs are absolute and numbered from 1, so index 2 is "1001-3".
  ASSERT_EQ(details["screenshots"].array().size(), 3u);
  EXPECT_EQ(details["screenshots"].array()[2].asString(),
            portal.baseUrl() + "/files/shots/1001-3.png");
  EXPECT_EQ(details["banner"].asString(), portal.baseUrl() + "/files/banners/1001.png");
  EXPECT_FALSE(details["description"].asString().empty());
}

TEST_F(PortalServerTest, DroppedDownloadResumesToAByteIdenticalPackage) {
  // 3 << 20 is 3145728 bytes; the switch cuts the connection after 1 << 20, which is 1048576
  // bytes.
  portal->setPackageSize(kGame, 3 << 20);
  auto path = portal->packageUrl(kGame)->substr(portal.baseUrl().size());
  portal->switches().dropAfter(1 << 20);

  std::string received;
  // The content receiver stores bytes as they arrive, so the bytes received before the cut are
  // kept even though the call fails.
  auto first = client().Get(path, [&](const char* data, size_t n) {
    received.append(data, n);
    return true;
  });
  EXPECT_FALSE(first);  // the connection was cut
  // A cut connection may lose bytes still in flight, never deliver more than were sent.
  ASSERT_GT(received.size(), 0u);
  ASSERT_LE(received.size(), 1u << 20);

  // Resumes from the first missing byte with an open-ended range; the rest comes back as 206 with
  // a Content-Range ending at byte 3145727 of 3145728.
  auto rest = client().Get(path, {{"Range", "bytes=" + std::to_string(received.size()) + "-"}});
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->status, 206);
  EXPECT_EQ(rest->get_header_value("Content-Range"),
            "bytes " + std::to_string(received.size()) + "-3145727/3145728");
  received += rest->body;
  auto file = portal->packageFile(kGame);
  ASSERT_TRUE(file);
  EXPECT_EQ(received, fileBytes(*file));

  auto beyond = client().Get(path, {{"Range", "bytes=3145728-"}});
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->status, 416);
  EXPECT_EQ(beyond->get_header_value("Content-Range"), "bytes */3145728");
}

TEST_F(PortalServerTest, ForcedAnswersReplaceTheRealOneAsOftenAsAsked) {
  PathRule unavailable;
  unavailable.status = 503;
  // With times = 1 only the first /upgrade.html answer is replaced; the second is the real one.
  unavailable.times = 1;
  portal->switches().setRule("/upgrade.html", unavailable);
  PathRule moved;
  moved.location = portal.baseUrl() + "/index.html";
  // A path with no page of its own still redirects once it has a location rule, while an unknown
  // path without a rule gets 404.
  portal->switches().setRule("/nowhere.html", moved);

  auto upgrade = target("/upgrade.html", "vc=1.5&api_version=6.0");
  EXPECT_EQ(client().Get(upgrade)->status, 503);
  auto real = client().Get(upgrade);
  EXPECT_EQ(real->status, 200);
  EXPECT_EQ(parseJson(real->body).value()["versionName"].asString(), "1.6");
  auto redirect = client().Get("/nowhere.html");
  EXPECT_EQ(redirect->status, 302);
  EXPECT_EQ(redirect->get_header_value("Location"), portal.baseUrl() + "/index.html");
  EXPECT_EQ(client().Get("/other.html")->status, 404);
  // The forced 503 is recorded like the real answer, which gives two entries.
  EXPECT_EQ(portal->inbox().count("/upgrade.html"), 2u);
}

// Lower bounds only: a slow machine can make these answers later, never sooner.
TEST_F(PortalServerTest, ThrottleAndDelayHoldAnswersBackAtLeastAsLongAsAsked) {
  using Clock = std::chrono::steady_clock;
  portal->setPackageSize(kGame, 100000);
  auto path = portal->packageUrl(kGame)->substr(portal.baseUrl().size());
  ASSERT_TRUE(portal->packageFile(kGame));
  // 100000 bytes at a throttle of 200000 take half a second; 450 ms leaves a margin below that.
  portal->switches().setThrottle(200000);
  auto start = Clock::now();
  auto throttled = client().Get(path);
  ASSERT_TRUE(throttled);
  EXPECT_EQ(throttled->body.size(), 100000u);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(450));

  PathRule slow;
  slow.delayMs = 300;
  portal->switches().setRule("/index.html", slow);
  start = Clock::now();
  EXPECT_EQ(client().Get("/index.html")->status, 200);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(PortalServerTest, StatisticsUploadOfTheClientsOwnEnvelopeIsDecodedAndCounted) {
  // Each line is a name, "=" and a count. Sending the upload twice doubles the counts, 3 to 6 and
  // 1 to 2.
  std::string text = "startup```=3\nusingtime`12``=1";
  std::string compressed = gzip(text);
  // The envelope is the gzip data passed through M9Encode; the recorded text equals the original,
  // so the server undoes both layers.
  auto envelope = QXUtilM9::M9Encode(Bytes(compressed.begin(), compressed.end()));
  ASSERT_TRUE(envelope);
  std::string body(envelope->begin(), envelope->end());
  for (int i = 0; i < 2; ++i) {
    auto res = client().Post(target("/stat.html", "sv=3"), body, "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
  auto counts = portal->inbox().statisticCounts();
  EXPECT_EQ(counts["startup```"], 6);
  EXPECT_EQ(counts["usingtime`12``"], 2);
  EXPECT_EQ(portal->inbox().statistics().at(0).text, text);

  // Gzip data without the envelope is refused with 400 and recorded with an error.
  auto plain = client().Post(target("/stat.html", "sv=3"), gzip(text), "application/octet-stream");
  EXPECT_EQ(plain->status, 400);
  EXPECT_FALSE(portal->inbox().statistics().back().error.empty());
}

TEST_F(PortalServerTest, ActivationAndCrashReportsAreStoredDecoded) {
  std::string info =
      "imei=3512&imsi=46000&model=iPhone&osVersion=6.1&deviceName=iPhone 4S&"
      "screenResolution=480x320&mac_address=AA:BB&udid=0123";
  // The device info is gzip-compressed and then base64-encoded into the data field.
  std::string packed = gzip(info);
  std::string data = QXUtilCoding::base64Encode(Bytes(packed.begin(), packed.end()));
  // Once as a proper form, once with "+" left unescaped (read back as a space by form decoding).
  for (const auto& form :
       {"data=" + QXUtilCoding::encodeToPercentEscapeString(data), "data=" + data}) {
    auto res = client().Post(target("/init.html"), form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
  auto activations = portal->inbox().activations();
  ASSERT_EQ(activations.size(), 2u);
  for (const auto& a : activations) {
    EXPECT_EQ(a.info, info);
    // The info string is also split into fields, and deviceName keeps its space.
    EXPECT_EQ(Value(a.fields)["deviceName"].asString(), "iPhone 4S");
  }

  std::string report = "\n**************CrashInfo Begin**************\nReason:\n&=+ ok\n";
  // Percent-escaping lets "&", "=" and "+" in the report survive form decoding, so the stored text
  // equals the original.
  auto res =
      client().Post(target("/log.html"), "msg=" + QXUtilCoding::encodeToPercentEscapeString(report),
                    "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  ASSERT_EQ(portal->inbox().crashes().size(), 1u);
  EXPECT_EQ(portal->inbox().crashes()[0].text, report);
  EXPECT_TRUE(std::filesystem::exists(portal.dataDir() / "received" / "crashes.jsonl"));
}

TEST_F(PortalServerTest, CompressedRequestBodiesAreReadWithOrWithoutTheirHeader) {
  std::string ids = R"(["1001","1022","424242"])";
  std::string installed = R"([{"pkgName":"com.kestrix.games.starharbor","versionCode":"1.0"}])";
  // Each body is gzip data, and the server must read it both with and without a Content-Encoding
  // header.
  for (bool labelled : {true, false}) {
    httplib::Headers headers;
    if (labelled) headers.emplace("Content-Encoding", "gzip");
    auto flags = client().Post(target("/getgameinfo.html"), headers, gzip(ids), "application/json");
    ASSERT_TRUE(flags);
    // Only known ids appear in the answer, so 424242 is left out.
    EXPECT_EQ(flags->body, R"({"1001":7,"1022":0})");
    auto offers =
        client().Post(target("/update.html"), headers, gzip(installed), "application/json");
    ASSERT_TRUE(offers);
    EXPECT_EQ(parseJson(offers->body).value()[kGame]["versionName"].asString(), "1.2");
  }
  // An uncompressed body that is not the array shape above is refused with 400.
  auto wrong = client().Post(target("/update.html"), R"({"a":1})", "application/json");
  EXPECT_EQ(wrong->status, 400);
}

TEST_F(PortalServerTest, JsonAnswersAreGzippedWhenAsked) {
  auto c = client();
  // Stops httplib from decoding the gzip body, so the raw answer is what gets checked.
  c.set_decompress(false);
  auto res = c.Get(target("/getpkginfo.html", "lut=1357798946598"), {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip");
  auto plain = client().Get(target("/getpkginfo.html", "lut=1357798946598"));
  // Without Accept-Encoding the answer is plain JSON.
  EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
  EXPECT_GE(parseJson(plain->body).value()["pkg_info"].array().size(), 20u);
}

TEST_F(PortalServerTest, TemplateArchiveOfferedCarriesItsVersionAndThePortalAddress) {
  auto answer = parseJson(client().Get(target("/upgrade_templates.html", "tv=1"))->body).value();
  ASSERT_TRUE(answer["upgrade"].asBool());
  // The offered URL is absolute, so the base URL is cut off to get the path for the client.
  auto archive = client().Get(answer["url"].asString().substr(portal.baseUrl().size()));
  ASSERT_TRUE(archive);
  ASSERT_EQ(archive->status, 200);
  auto file = portal.dataDir() / "downloaded.zip";
  std::ofstream(file, std::ios::binary) << archive->body;
  auto entries = test::readArchive(file);
  ASSERT_TRUE(entries);
  // The archive's version entry is the catalogue's template version followed by a newline.
  EXPECT_EQ(entries->at("version"), portal->catalogue().templateVersion() + "\n");
  EXPECT_NE(entries->at("config.js").find(portal.baseUrl()), std::string::npos);
  for (const char* page : {"index.html", "category.html", "order.html", "search.html",
                           "special.html", "cdetaillink/netgamedetail.html",
                           "cdetaillink/sipgamedetail.html", "cdetaillink/newslist.html"}) {
    EXPECT_TRUE(entries->count(page)) << page;
  }
  // An upgrade that brought guide pictures would show the guide again after every template change.
  for (const auto& [name, bytes] : *entries)
    EXPECT_FALSE(name.starts_with("tiro_guide_images/")) << name;

  // Once the server's version matches the one asked about, no upgrade is offered.
  ASSERT_TRUE(portal->setTemplateVersion("2099010101"));
  auto current = parseJson(client().Get(target("/upgrade_templates.html", "tv=2099010101"))->body);
  EXPECT_FALSE(current.value()["upgrade"].asBool());
}

TEST(TemplateArchiveTest, TheArchiveTheClientShipsWithCarriesTheGuidesPictures) {
  test::TempDir dir;
  const auto write = [&](const std::string& name) {
    const auto archive = dir.path() / name;
    // GuidePictures::Included puts the guide pictures in, which the archive served above leaves
    // out.
    EXPECT_TRUE(writeTemplateArchive(defaultTemplateDir(), archive, "7", "http://127.0.0.1:1",
                                     GuidePictures::Included));
    return test::readArchive(archive);
  };
  const auto entries = write("html.zip");
  ASSERT_TRUE(entries);
  const std::pair<const char*, std::pair<std::uint32_t, std::uint32_t>> pictures[] = {
      {"picture/guide_1.png", {360, 640}},
      {"picture/guide_2.png", {360, 640}},
      {"picture/guide_3.png", {360, 640}},
      {"icon/userguide_bg@2x.png", {64, 64}},
      {"icon/userguide_icon_Arrow@2x.png", {88, 88}},
      {"icon/userguide_bottom_bg@2x.png", {720, 128}},
      {"icon/userguide_slide@2x.png", {240, 8}},
  };
  for (const auto& [name, size] : pictures) {
    const std::string path = std::string("tiro_guide_images/") + name;
    ASSERT_TRUE(entries->count(path)) << path;
    EXPECT_EQ(pngSize(entries->at(path)), size) << path;
  }
  EXPECT_NE(entries->at("tiro_guide_images/picture/guide_1.png"),
            entries->at("tiro_guide_images/picture/guide_2.png"));
  // A second write must give the same entries, byte for byte.
  EXPECT_EQ(write("again.zip"), entries) << "drawn the same on every build";
}

TEST_F(PortalServerTest, SplashAndForumFollowTheirSettings) {
  // The splash answer echoes the period set here as start_time and expire_time.
  portal->setSplashPeriod(1000, 2000);
  auto splash = parseJson(client()
                              .Get(target("/tpl/ios/tclient/evolution/other/splashupdate.html",
                                          "res=568x320"))
                              ->body)
                    .value();
  EXPECT_EQ(splash["start_time"].asInt(), 1000);
  EXPECT_EQ(splash["expire_time"].asInt(), 2000);
  auto image = client().Get(splash["img_url"].asString().substr(portal.baseUrl().size()));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->body.substr(1, 3), "PNG");

  auto forum = client().Get(target("/secondary/tclient/gobbs.html", "gid=1001"));
  ASSERT_TRUE(forum);
  EXPECT_EQ(forum->status, 302);
  // rfind at position 0 is a prefix test: the redirect must start with the forum base URL followed
  // by "/Index.htm?".
  EXPECT_EQ(forum->get_header_value("Location").rfind(portal->forumBaseUrl() + "/Index.htm?", 0),
            0u);
}

TEST_F(PortalServerTest, ControlEndpointsSwitchAndReadBackOverHttp) {
  auto c = client();
  // Control endpoints take their arguments as query parameters; this rule forces one 500 on
  // /init.html.
  EXPECT_EQ(c.Get("/_control/rule?path=/init.html&status=500&times=1")->status, 200);
  EXPECT_EQ(c.Post(target("/init.html"), "data=x", "application/x-www-form-urlencoded")->status,
            500);
  auto last = parseJson(c.Get("/_control/last?path=/init.html")->body);
  ASSERT_TRUE(last);
  // The request answered with the forced 500 is still recorded, with the ch value from the
  // identity query that target() adds.
  EXPECT_EQ(last.value()["params"]["ch"].asString(), "KD_18");
  // A package size set over HTTP changes both the size in game 1006's details and the body that is
  // served.
  EXPECT_EQ(c.Get("/_control/package-size?bundle=com.kestrix.games.skyraider&bytes=70000")->status,
            200);
  auto details = parseJson(c.Get("/data/game.json?gid=1006")->body).value();
  EXPECT_EQ(details["size"].asInt(), 70000);
  auto package = c.Get(details["url"].asString().substr(portal.baseUrl().size()));
  EXPECT_EQ(package->body.size(), 70000u);
  // After reset the record of received requests is an empty JSON array.
  EXPECT_EQ(c.Get("/_control/reset")->status, 200);
  EXPECT_EQ(c.Get("/_control/received/requests")->body, "[]");
}

TEST(PortalProcessTest, ProgramServesTheCatalogueAndStopsOnSigterm) {
  test::TempDir dir;
  // The --status option forces 418 on one path, like a status rule set in process.
  auto process = test::PortalProcess::start(dir.path(), {"--status", "/data/categories.json=418"});
  ASSERT_TRUE(process) << process.status().message();
  httplib::Client c((*process)->baseUrl());
  auto res = c.Get("/getpkginfo.html?" + std::string(kTestIdentityQuery) + "&lut=1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(c.Get("/data/categories.json")->status, 418);
  // The program must exit with status 0 when stopped.
  EXPECT_EQ((*process)->stop(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "templates"));
}

}  // namespace
}  // namespace qx::portal
