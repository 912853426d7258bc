// A burst of concurrent clients against the embedded portal: every request is answered, and
// every one is on record with its path, Range header, user agent and status.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <barrier>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "base/value_json.h"
#include "support/portal_fixture.h"

namespace qx::portal {
namespace {

// 64 clients times 3 requests make 192 requests, and each of them must appear in the record.
constexpr int kClients = 64;
constexpr int kRequestsPerClient = 3;
// A 64 KiB package; the full-body ask below checks this exact length.
constexpr std::uint64_t kPackageSize = 64 * 1024;

// One request shape with its expected status and, for package requests, the expected body length:
// 8000 for bytes 1000-8999 and 100 for the suffix of 100 bytes.
struct Ask {
  std::string target;
  std::string range;
  int status;
  size_t bodySize = 0;  // checked when not 0
};

// What one request left on record: user agent, path, Range header, status.
using Entry = std::tuple<std::string, std::string, std::string, std::int64_t>;

// Reads the record file as one JSON object per line; a line that fails to parse is reported but
// skipped, so the comparison still runs on the rest.
std::vector<Entry> recordedEntries(const std::filesystem::path& file) {
  std::vector<Entry> entries;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    auto v = parseJson(line);
    if (!v) {
      ADD_FAILURE() << "not a JSON line: " << line;
      continue;
    }
    entries.emplace_back((*v)["user_agent"].asString(), (*v)["path"].asString(),
                         (*v)["range"].asString(), (*v)["status"].asInt());
  }
  return entries;
}

TEST(PortalLoadTest, BurstOfConcurrentClientsIsAllAnsweredAndRecorded) {
  test::PortalFixture portal;
  const std::string game = "com.kestrix.games.starharbor";
  portal->setPackageSize(game, kPackageSize);
  ASSERT_TRUE(portal->packageFile(game));
  // The package path relative to the server, because the clients below are given host and port
  // separately.
  const std::string package = portal->packageUrl(game)->substr(portal.baseUrl().size());
  const std::string protocol = "/getpkginfo.html?" + std::string(test::kTestIdentityQuery);
  const std::vector<Ask> asks = {
      {"/index.html", "", 200},          {"/data/games.json", "", 200},
      {protocol + "&lut=1", "", 200},    {"/files/icons/1001.png", "", 200},
      {package, "", 200, kPackageSize},  {package, "bytes=1000-8999", 206, 8000},
      {package, "bytes=-100", 206, 100},
  };

  std::mutex mutex;
  std::vector<Entry> expected;
  std::vector<std::string> failures;
  // Every client thread waits here after creating its kept-alive client, so all 64 send their
  // first request together.
  std::barrier start(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      const std::string agent = "burst/" + std::to_string(i);
      httplib::Client reused("127.0.0.1", portal->port());
      reused.set_keep_alive(true);
      start.arrive_and_wait();
      for (int k = 0; k < kRequestsPerClient; ++k) {
        // Client i starts at ask i modulo 7 and takes the next two, so each ask is sent by many
        // clients at once.
        const Ask& ask = asks[(i + k) % asks.size()];
        httplib::Headers headers = {{"User-Agent", agent}};
        if (!ask.range.empty()) headers.emplace("Range", ask.range);
        // Half the clients keep their connection, half open one per request.
        httplib::Client fresh("127.0.0.1", portal->port());
        auto res = (i % 2 ? reused : fresh).Get(ask.target, headers);
        // Both vectors are shared by all threads, so each append happens under the lock.
        std::lock_guard lock(mutex);
        if (!res || res->status != ask.status ||
            (ask.bodySize && res->body.size() != ask.bodySize)) {
          failures.push_back(agent + " " + ask.target + ": " +
                             (res ? std::to_string(res->status) : httplib::to_string(res.error())));
        }
        // The record keeps the path without its query, so the getpkginfo ask is expected as
        // "/getpkginfo.html".
        auto path = ask.target.substr(0, ask.target.find('?'));
        expected.emplace_back(agent, path, ask.range, ask.status);
      }
    });
  }
  for (auto& c : clients) c.join();

  // The streamed message is built only when the check fails, so front() is never reached on an
  // empty vector.
  EXPECT_TRUE(failures.empty()) << failures.size() << " unanswered, first: " << failures.front();
  // Each request is on record before its answer is sent.
  auto recorded = recordedEntries(portal.dataDir() / "received" / "requests.jsonl");
  // Threads finish in any order, so both lists are sorted before they are compared entry by entry.
  std::sort(expected.begin(), expected.end());
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(recorded, expected);
  // The in-memory inbox must hold as many requests as the file does.
  EXPECT_EQ(portal->inbox().requests().size(), expected.size());
}

}  // namespace
}  // namespace qx::portal
