#pragma once
// What the download tests share: a sandbox platform, a loopback package server, records for its
// files, and an observer that logs every engine event on the main queue.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/download_engine.h"
#include "core/journaled_array_file.h"
#include "core/stored_list.h"
#include "support/portal_fixture.h"
#include "support/sandbox_platform.h"

namespace qx::test {

// Logs "event gameID" lines, in the order the observers are called.
class EventLog : public QXDownloadDelegate {
 public:
  explicit EventLog(std::string name = "") : prefix_(name.empty() ? "" : name + " ") {}
  void fetchStart(const HttpRequestPtr&, const QXDownloadRecordPtr& r) override { add("start", r); }
  void fetchHeader(const HttpRequestPtr&, const QXDownloadRecordPtr& r) override {
    add("header", r);
    headerLengths.push_back(r->contentLenth);
  }
  void fetchReceiveData(const HttpRequestPtr&, const QXDownloadRecordPtr& r) override {
    ++dataEvents;
    lastData = r;
  }
  void fetchComplete(const HttpRequestPtr&, const QXDownloadRecordPtr& r) override {
    add("complete", r);
  }
  void fetchFailed(const HttpRequestPtr&, const QXDownloadRecordPtr& r) override {
    add("failed", r);
  }
  void queueComplete() override { lines.push_back(prefix_ + "queueComplete"); }

  bool has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  size_t count(const std::string& event) const {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(event, 0) == 0; });
  }

  std::vector<std::string> lines;
  std::vector<std::uint64_t> headerLengths;  // contentLenth when the headers were told
  int dataEvents = 0;
  QXDownloadRecordPtr lastData;

 private:
  void add(const char* event, const QXDownloadRecordPtr& r) {
    lines.push_back(prefix_ + event + " " + r->gameID.get().value_or("?"));
  }
  std::string prefix_;
};

inline std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::uintmax_t sizeOf(const std::filesystem::path& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// Counts the saves of a journaled file: each one ends with its journal written, appended to and
// closed, or replaced by a fresh one when the file was rewritten whole.
class SaveCounter {
 public:
  explicit SaveCounter(const JournaledArrayFile& file) : name_(file.journal().filename()) {
    fd_ = inotify_init1(IN_NONBLOCK);
    inotify_add_watch(fd_, file.journal().parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
  }
  ~SaveCounter() { close(fd_); }
  int count() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        if (event->len && name_ == event->name) ++count_;
        p += sizeof(inotify_event) + event->len;
      }
    }
    return count_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int count_ = 0;
};

// A loopback port that takes connections and never answers: its requests stay running, so
// nothing but the test's own calls touches the queue file.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 16);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(fd_); }
  std::string url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The embedded portal with the switches and read-back the download tests use.
class PackagePortal {
 public:
  // The URL of the package of the index-th listed game, made `size` bytes long.
  const portal::Game& game(size_t index, std::uint64_t size) {
    const auto& games = portal_->catalogue().games();
    const portal::Game* g = nullptr;
    for (size_t listed = 0, i = 0; i < games.size() && !g; ++i)
      if (games[i].listed && listed++ == index) g = &games[i];
    portal_->setPackageSize(g->bundleId, size);
    return *g;
  }
  std::string url(const portal::Game& g) { return *portal_->packageUrl(g.bundleId); }
  std::string bytes(const portal::Game& g) { return readAll(*portal_->packageFile(g.bundleId)); }
  // A URL of this path that redirects to the target.
  std::string alias(const std::string& path, const std::string& target) {
    portal::PathRule rule;
    rule.location = target;
    portal_->switches().setRule(path, rule);
    return portal_.baseUrl() + path;
  }

  void setThrottle(std::uint64_t bytesPerSecond) {
    portal_->switches().setThrottle(bytesPerSecond);
  }
  void dropNextAfter(std::uint64_t bytes) {
    portal_->switches().dropAfter(bytes, 1, "/files/packages/");
  }
  int peakTransfers() { return portal_.server().transfers().peak(); }
  // The Range header of the last request for the URL ("" when none was sent).
  std::string lastRange(const std::string& url) {
    auto last = portal_->inbox().last(url.substr(portal_.baseUrl().size()));
    return last ? last->header("Range").value_or("") : "";
  }

 private:
  PortalFixture portal_;
};

class DownloadTest : public ::testing::Test {
 protected:
  QXDownloadEngine& engine() { return QXDownloadEngine::downloadEngine(); }

  // A record of the index-th listed game of the portal, as a producer makes it.
  QXDownloadRecordPtr package(size_t index, std::uint64_t size) {
    const auto& g = portal_.game(index, size);
    auto record = std::make_shared<QXDownloadRecord>();
    record->identifier.set(g.bundleId);
    record->versionString.set(g.latest().version);
    record->gameID.set(QXDownloadRecord::createGameID(g.bundleId, g.latest().version));
    record->serverGameID.set(std::to_string(g.gameId));
    record->displayName.set(g.displayName);
    record->url.set(portal_.url(g));
    record->contentLenth = size;
    games_[*record->gameID.get()] = &g;
    return record;
  }
  std::string bytesOf(const QXDownloadRecordPtr& record) {
    return portal_.bytes(*games_.at(*record->gameID.get()));
  }
  std::string lastRange(const QXDownloadRecordPtr& record) {
    return portal_.lastRange(*record->url.get());
  }
  bool finishedIntact(const QXDownloadRecordPtr& record) {
    return readAll(*record->downloadPath.get()) == bytesOf(record);
  }
  std::vector<std::string> storedGameIDs() {
    std::vector<std::string> ids;
    JournaledArrayFile stored(QXDownloadEngine::getDownloadingCfgPath());
    if (stored.load())
      for (const auto& item : stored.stored().array())
        ids.push_back(QXDownloadRecord::decode(item.map())->gameID.get().value_or("?"));
    return ids;
  }
  bool runUntil(const std::function<bool()>& condition) {
    return sandbox_.runUntil(condition, std::chrono::seconds(30));
  }

  SandboxPlatform sandbox_;
  PackagePortal portal_;
  std::map<std::string, const portal::Game*> games_;
};

}  // namespace qx::test
