// The embedded portal under load, beside nginx serving the same files.
//
// kestrix-portal (a process of its own) gets a mixed load: pages, JSON answers, protocol
// requests, icons, whole 1 MiB packages and 64 KiB ranges of them. Then the portal and nginx
// (nginx-light, started with a temporary configuration, prefix and pid file on another loopback
// port, serving the portal's data directory) each get the same file load: whole 1 MiB packages
// and 256 KiB ranges. Each load runs with 16 and 64 concurrent clients, once with keep-alive
// connections and once with a new connection per request. Prints requests per second, MB/s,
// median and p99 latency, failures (no answer, a wrong status or a short body, after one retry when
// a kept connection was closed under the request, as HTTP clients do) and such retries per run,
// and the portal's file throughput over nginx's (median of the rounds).
//
// Usage: bench_portal_load [requests per run, default 2000] [rounds, default 1]

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/portal_fixture.h"
#include "support/temp_dir.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
// Size of each generated package in bytes (1 MiB); main passes it to the portal for every bundle,
// whole() expects exactly this many body bytes, and ranged() keeps its ranges inside it.
constexpr std::uint64_t kPackageSize = 1 << 20;
// Each recv reads at most this much into one buffer that is reused, so body bytes are counted and
// then overwritten, never kept.
constexpr size_t kReceiveBuffer = 256 * 1024;
// Set as SO_RCVTIMEO, so a server that stops sending turns into a failed answer after 10 seconds
// instead of a stuck client thread.
constexpr int kSocketTimeoutSeconds = 10;
// Pairs of bundle identifier and package file name; main hands the identifiers to the portal with
// their size, and packagePath() builds URLs from the file names.
const char* const kPackages[][2] = {{"com.kestrix.games.starharbor", "StarHarbor-1.2.ipa"},
                                    {"com.kestrix.games.dragonvale", "DragonVale-2.1.ipa"},
                                    {"com.kestrix.games.moonblade", "MoonBlade-1.1.ipa"}};

// One request and the answer expected for it; an empty range sends no Range header, and the status
// must match exactly.
struct Ask {
  std::string target;
  std::string range;
  int status = 200;
  std::uint64_t bodySize = 0;  // checked when not 0
};

// Cycles through the three packages by i % 3, so whole(3) asks for the same file as whole(0).
std::string packagePath(int i) { return std::string("/files/packages/") + kPackages[i % 3][1]; }

Ask whole(int i) { return {packagePath(i), "", 200, kPackageSize}; }

// The start offset is i * 97 KiB modulo (size - length), so the inclusive range always ends inside
// the file; length must stay below kPackageSize or the modulo divides by zero. Example: i = 1,
// length 64 KiB gives 99328 % 983040 = 99328, sent as bytes=99328-164863.
Ask ranged(int i, std::uint64_t length) {
  std::uint64_t first = (static_cast<std::uint64_t>(i) * 97 * 1024) % (kPackageSize - length);
  return {packagePath(i),
          "bytes=" + std::to_string(first) + "-" + std::to_string(first + length - 1), 206, length};
}

// Ten asks taken in turn: two pages, two JSON answers, one protocol request, one icon, two whole
// packages and two 64 KiB ranges; the non-package asks have bodySize 0, so only their status 200
// is checked.
std::vector<Ask> mixedLoad() {
  const std::string identity =
      "platform=ios&version=1.5&uuid=0F8E7A6B-1C2D-4E3F-8A9B-0C1D2E3F4A5B&ch=KD_18&"
      "template_version=2026010101";
  // Brace initialisation sets only the target, leaving no range, status 200 and no size check.
  Ask page{"/index.html"}, json{"/data/games.json"}, icon{"/files/icons/1001.png"};
  Ask protocol{"/getpkginfo.html?" + identity + "&lut=1"};
  return {
      page, json, protocol, whole(0), ranged(1, 64 * 1024), whole(1), json, ranged(2, 64 * 1024),
      icon, page};
}

// Even i asks for a whole package, odd i for a 256 KiB range, so packages 0, 2 and 1 come whole
// and 1, 0 and 2 as ranges, each at a different offset (99328, 297984, 496640).
std::vector<Ask> fileLoad() {
  std::vector<Ask> asks;
  for (int i = 0; i < 6; ++i) asks.push_back(i % 2 ? ranged(i, 256 * 1024) : whole(i));
  return asks;
}

// A minimal HTTP/1.1 client connection: answers must carry Content-Length (both servers do).
class Connection {
 public:
  // The socket is opened lazily on the first exchange, not here.
  explicit Connection(int port) : port_(port), buffer_(kReceiveBuffer) {}
  ~Connection() { close(); }
  bool isOpen() const { return fd_ >= 0; }
  // Marking fd_ as -1 makes close() safe to call twice and makes the next exchange() open a fresh
  // connection.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // The answer's status and body size, or nothing when no whole answer came.
  std::optional<std::pair<int, std::uint64_t>> exchange(const Ask& ask, bool keepAlive) {
    // A closed connection (after a failure or a "Connection: close") is reopened here; if connect
    // fails the ask fails without any bytes sent.
    if (!isOpen() && !open()) return std::nullopt;
    std::string request = "GET " + ask.target +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                          "\r\nUser-Agent: kestrix-load/1\r\n";
    if (!ask.range.empty()) request += "Range: " + ask.range + "\r\n";
    // HTTP/1.1 keeps connections open by default, so only the non-kept mode adds a header.
    request += keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
    // MSG_NOSIGNAL turns a send on a connection the peer has closed into an error instead of
    // SIGPIPE ending the process; a partial send counts as a failure, with no second send for the
    // rest.
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
      return fail();
    return readAnswer(keepAlive);
  }

 private:
  // The receive timeout and TCP_NODELAY are set before connecting; TCP_NODELAY sends each small
  // request at once rather than holding it back under Nagle's algorithm.
  bool open() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval tv{kSocketTimeoutSeconds, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect closes the socket so fd_ is -1 again and isOpen() stays false.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
    close();
    return false;
  }

  // Closing on every failure matters because the stream position is unknown afterwards; reusing it
  // would read the rest of a broken answer as the next one.
  std::nullopt_t fail() {
    close();
    return std::nullopt;
  }

  // The header is read until the blank line, and head may already hold the first body bytes that
  // arrived in the same recv.
  std::optional<std::pair<int, std::uint64_t>> readAnswer(bool keepAlive) {
    std::string head;
    size_t end;
    ssize_t n = 0;
    while ((end = head.find("\r\n\r\n")) == std::string::npos) {
      if ((n = ::recv(fd_, buffer_.data(), buffer_.size(), 0)) <= 0) return fail();
      head.append(buffer_.data(), static_cast<size_t>(n));
    }
    // Status is the number after the first space of the status line, e.g. "HTTP/1.1 206 Partial
    // Content" gives 206.
    int status = std::atoi(head.c_str() + head.find(' ') + 1);
    // Only the header part (up to the blank line) is searched, so body bytes can never be taken
    // for a header.
    auto length = headerValue(head.substr(0, end), "content-length");
    // Without Content-Length the body's end cannot be found, so chunked or close-delimited answers
    // count as failures.
    if (!length) return fail();
    std::uint64_t total = std::stoull(*length);
    // The 4 skips the CRLFCRLF; e.g. head of 300 bytes with end at 200 leaves 96 body bytes
    // already received.
    std::uint64_t body = head.size() - end - 4;
    // Reads until at least total bytes arrived; if more came, body exceeds total and the size
    // check in runLoad reports a failure.
    while (body < total) {
      if ((n = ::recv(fd_, buffer_.data(), buffer_.size(), 0)) <= 0) return fail();
      body += static_cast<std::uint64_t>(n);
    }
    // headerValue lowercases the header, so "Connection: Close" also closes; otherwise the
    // connection is left open for the next exchange.
    if (!keepAlive || headerValue(head.substr(0, end), "connection") == "close") close();
    return std::pair{status, body};
  }

  // head is taken by value and lowercased whole, so names match in any case and the value comes
  // back lowercase. Searching for CRLF + name + ":" means the status line never matches and a name
  // must start a line.
  static std::optional<std::string> headerValue(std::string head, const std::string& name) {
    std::transform(head.begin(), head.end(), head.begin(), ::tolower);
    auto at = head.find("\r\n" + name + ":");
    if (at == std::string::npos) return std::nullopt;
    // Skips the CRLF (2) and colon (1); for "\r\ncontent-length: 1048576" at lands on the space,
    // which the erase below trims.
    at += name.size() + 3;
    // When the header is the last line, find returns npos and substr clamps the length to the end
    // of the string.
    auto value = head.substr(at, head.find("\r\n", at) - at);
    value.erase(0, value.find_first_not_of(' '));
    return value;
  }

  int port_;
  // -1 means no connection is open.
  int fd_ = -1;
  std::vector<char> buffer_;
};

// Filled separately by each client thread, then merged into one total by runLoad.
struct RunResult {
  int requests = 0;
  int failures = 0;
  int retried = 0;  // a kept connection closed under a request, asked again on a new one
  double seconds = 0;
  // Counts body bytes of successful answers only, while requests and latencies include failures.
  std::uint64_t bytes = 0;
  std::vector<double> latenciesMs;
  // Index floor(p * n), clamped to the last element; with 2000 latencies p = 0.5 takes index 1000
  // and p = 0.99 takes 1980. Sorts a copy on each call.
  double percentile(double p) const {
    if (latenciesMs.empty()) return 0;
    auto sorted = latenciesMs;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * double(sorted.size())))];
  }
};

// `requests` requests of `asks` (in turn) spread over `clients` threads.
RunResult runLoad(int port, const std::vector<Ask>& asks, int clients, int requests,
                  bool keepAlive) {
  // Each fetch-add hands out one request index, so exactly `requests` requests run in total
  // however fast each thread goes.
  std::atomic<int> next{0};
  // Each thread writes only its own slot, so no locking is needed; the slots are merged after all
  // threads are joined.
  std::vector<RunResult> perClient(static_cast<size_t>(clients));
  auto start = SteadyClock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    // Everything is captured by reference except c, which each thread needs as its own slot index.
    threads.emplace_back([&, c] {
      // One connection per thread, kept across requests when keepAlive is set and server and
      // client both leave it open.
      Connection connection(port);
      RunResult& mine = perClient[static_cast<size_t>(c)];
      for (int i; (i = next++) < requests;) {
        // asks are taken in turn by the global request index, not per thread.
        const Ask& ask = asks[static_cast<size_t>(i) % asks.size()];
        auto began = SteadyClock::now();
        // Read before the exchange because a failed exchange closes the connection; only a
        // connection that was already open earns a retry.
        bool reused = connection.isOpen();
        auto answer = connection.exchange(ask, keepAlive);
        // A server may close a kept connection between requests; a client then asks again.
        if (!answer && reused) {
          ++mine.retried;
          answer = connection.exchange(ask, keepAlive);
        }
        // Latency covers the retry as well and is recorded for failed requests too.
        mine.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(SteadyClock::now() - began).count());
        ++mine.requests;
        // A missing answer, a wrong status, or a wrong body size where one is expected each count
        // as one failure.
        if (!answer || answer->first != ask.status ||
            (ask.bodySize && answer->second != ask.bodySize)) {
          ++mine.failures;
        } else {
          mine.bytes += answer->second;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  RunResult total;
  // Measured after every join, so the run lasts as long as its slowest thread, including thread
  // start-up.
  total.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  for (auto& r : perClient) {
    total.requests += r.requests;
    total.failures += r.failures;
    total.retried += r.retried;
    total.bytes += r.bytes;
    total.latenciesMs.insert(total.latenciesMs.end(), r.latenciesMs.begin(), r.latenciesMs.end());
  }
  return total;
}

// Binding to port 0 lets the kernel choose a free loopback port, which is read back with
// getsockname before the socket is closed.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Any complete answer with Content-Length counts, whatever its status, so a 404 for "/" still
// shows the server is up.
bool answers(int port) {
  Connection probe(port);
  return probe.exchange({"/"}, false).has_value();
}

// nginx with a configuration, prefix and pid file of its own, serving `dataDir` under /files/.
class Nginx {
 public:
  // The port is chosen first because the configuration written below names it.
  Nginx(const std::filesystem::path& prefix, const std::filesystem::path& dataDir)
      : prefix_(prefix), port_(freePort()) {
    std::filesystem::create_directories(prefix_ / "logs");
    // The alias maps /files/packages/name to dataDir/packages/name; sendfile is on and the logs
    // and temporary paths stay under the prefix.
    std::ofstream(prefix_ / "nginx.conf")
        << "user " << getpwuid(geteuid())->pw_name << ";\n"  // workers read the portal's files
        << "worker_processes auto;\npid " << (prefix_ / "nginx.pid").string() << ";\n"
        << "events { worker_connections 1024; }\n"
        << "http {\n  default_type application/octet-stream;\n  sendfile on;\n"
        << "  access_log " << (prefix_ / "logs/access.log").string() << ";\n"
        << "  client_body_temp_path " << (prefix_ / "body").string() << ";\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n"
        << "    location /files/ { alias " << dataDir.string() << "/; }\n  }\n}\n";
    // "daemon off;" keeps nginx in the foreground, so pid_ is the master process itself, which the
    // destructor can signal and reap.
    pid_ = fork();
    if (pid_ == 0) {
      execlp("nginx", "nginx", "-p", prefix_.c_str(), "-e", (prefix_ / "logs/error.log").c_str(),
             "-c", (prefix_ / "nginx.conf").c_str(), "-g", "daemon off;", nullptr);
      // Reached only if exec failed; _exit skips the parent's destructors and atexit handlers in
      // the child.
      _exit(127);
    }
    // Polls every 20 ms for up to 10 seconds; the constructor returns even if nginx never
    // answered, so callers check running().
    auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    while (!answers(port_) && SteadyClock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // SIGQUIT asks nginx for a graceful shutdown, and waitpid waits for the master to exit; nothing
  // is done when fork failed.
  ~Nginx() {
    if (pid_ <= 0) return;
    kill(pid_, SIGQUIT);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }
  bool running() const { return pid_ > 0 && answers(port_); }

 private:
  std::filesystem::path prefix_;
  int port_;
  pid_t pid_ = -1;
};

int portOf(const std::string& baseUrl) {
  return std::atoi(baseUrl.substr(baseUrl.rfind(':') + 1).c_str());
}

// Requests/s divides every request, failed or not, by the run's seconds; MB/s uses successful
// bytes and decimal megabytes.
void printRow(const char* server, const char* load, int clients, bool keepAlive,
              const RunResult& r) {
  std::printf("| %s | %s | %d | %s | %d | %d | %d | %.0f | %.0f | %.1f | %.1f |\n", server, load,
              clients, keepAlive ? "kept" : "new", r.requests, r.failures, r.retried,
              r.requests / r.seconds, double(r.bytes) / 1e6 / r.seconds, r.percentile(0.5),
              r.percentile(0.99));
  // Flushed so each row shows as its run ends, even when output goes to a pipe.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int requests = argc > 1 ? std::atoi(argv[1]) : 2000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
  qx::test::TempDir temp;
  // One "--package-size bundle=1048576" pair per package, so the portal serves all three packages
  // at the size the asks check.
  std::vector<std::string> args;
  for (const auto& package : kPackages) {
    args.insert(args.end(),
                {"--package-size", std::string(package[0]) + "=" + std::to_string(kPackageSize)});
  }
  auto portal = qx::test::PortalProcess::start(temp / "portal", args);
  if (!portal) {
    std::fprintf(stderr, "%s\n", portal.status().message().c_str());
    return 1;
  }
  int portalPort = portOf((*portal)->baseUrl());
  // One untimed whole request per package makes the portal generate the files on disk before nginx
  // is pointed at the same directory.
  for (int i = 0; i < 3; ++i) runLoad(portalPort, {whole(i)}, 1, 1, false);  // generate them
  Nginx nginx(temp / "nginx", temp / "portal");
  if (!nginx.running()) {
    std::fprintf(stderr, "nginx did not start (is nginx-light installed?)\n");
    return 1;
  }

  std::printf(
      "| Server | Load | Clients | Connections | Requests | Failures | Retried | Requests/s "
      "| MB/s | p50 ms | p99 ms |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::map<std::string, std::vector<double>> fileRates;  // "clients/connections/server" -> MB/s
  for (int round = 0; round < rounds; ++round) {
    // For each connection mode and client count: a mixed run on the portal, then the same file
    // load on the portal and on nginx.
    for (bool keepAlive : {true, false}) {
      for (int clients : {16, 64}) {
        printRow("portal", "mixed", clients, keepAlive,
                 runLoad(portalPort, mixedLoad(), clients, requests, keepAlive));
        for (auto [name, port] : {std::pair{"portal", portalPort}, {"nginx", nginx.port()}}) {
          auto r = runLoad(port, fileLoad(), clients, requests, keepAlive);
          printRow(name, "files", clients, keepAlive, r);
          // Keys look like "16 kept" or "64 new", matching the list read back for the ratio table.
          std::string key = std::to_string(clients) + (keepAlive ? " kept" : " new");
          fileRates[key + "/" + name].push_back(double(r.bytes) / 1e6 / r.seconds);
        }
      }
    }
  }
  std::printf(
      "\n| Clients, connections | portal files MB/s | nginx files MB/s | ratio |\n"
      "|---|---|---|---|\n");
  // Takes the rates by copy and returns the element at size / 2, the upper of the two middle
  // values for an even number of rounds.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  for (const char* key : {"16 kept", "64 kept", "16 new", "64 new"}) {
    double p = median(fileRates[std::string(key) + "/portal"]);
    double n = median(fileRates[std::string(key) + "/nginx"]);
    // A ratio above 1 means the portal moved more file bytes per second than nginx under that
    // load.
    std::printf("| %s | %.0f | %.0f | %.2f |\n", key, p, n, p / n);
  }
  return 0;
}
