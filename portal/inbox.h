#pragma once
// What the portal received, for tests and people to read back: every request (bounded
// history plus the last one of each path), activation reports, decoded statistics uploads and
// crash reports. Answered requests and reports are also appended as JSON lines to files under
// the data directory.
// Thread-safe: one lock guards all lists; request threads add, readers copy.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"

namespace qx::portal {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct RequestRecord {
  std::uint64_t sequence = 0;
  std::string method;
  std::string path;
  std::string query;  // the raw text after "?"
  Pairs params;       // decoded query (and form) parameters
  Pairs headers;
  std::string body;
  std::string userAgent;
  std::string range;              // the Range header
  int status = 0;                 // the answer's status; 0 until it is settled
  std::string identityProblem;    // empty when the identity parameters were complete
  bool identityRequired = false;  // a protocol endpoint, which the client must identify itself to

  std::optional<std::string> param(const std::string& key) const;
  std::optional<std::string> header(const std::string& key) const;  // case-insensitive
  Value toValue() const;
};

struct Activation {
  std::string info;   // the decoded device text
  Map fields;         // its key=value pairs
  std::string error;  // why the field could not be decoded
  Value toValue() const;
};

struct StatisticsUpload {
  std::string text;                                          // the decoded record lines
  std::vector<std::pair<std::string, std::int64_t>> counts;  // record text -> count, in order
  std::string error;                                         // why the body could not be decoded
  Value toValue() const;
};

struct CrashReport {
  std::string text;
  Value toValue() const;
};

class Inbox {
 public:
  // Answered requests are appended to requests.jsonl, reports to activations.jsonl,
  // statistics.jsonl and crashes.jsonl in `dir`.
  explicit Inbox(std::filesystem::path dir);

  // Records a request on arrival; returns its sequence number.
  std::uint64_t addRequest(RequestRecord record);
  // Sets the status of request `sequence` once its answer is settled (before its body is sent)
  // and appends the request to requests.jsonl.
  void addAnswer(std::uint64_t sequence, int status);
  void addActivation(Activation report);
  void addStatistics(StatisticsUpload upload);
  void addCrash(CrashReport report);
  void clear();

  std::vector<RequestRecord> requests() const;
  std::optional<RequestRecord> last(const std::string& path) const;
  size_t count(const std::string& path) const;
  // "<path>: <problem>" for each protocol request without complete identity parameters.
  std::vector<std::string> identityProblems() const;
  std::vector<Activation> activations() const;
  std::vector<StatisticsUpload> statistics() const;
  // Counts of every record text summed over all uploads.
  std::map<std::string, std::int64_t> statisticCounts() const;
  std::vector<CrashReport> crashes() const;

 private:
  void append(const std::string& file, const Value& value);

  std::filesystem::path dir_;
  mutable std::mutex mutex_;
  std::uint64_t nextSequence_ = 1;                     // guarded by mutex_
  std::deque<RequestRecord> history_;                  // guarded by mutex_
  std::map<std::uint64_t, RequestRecord> unanswered_;  // by sequence; guarded by mutex_
  std::ofstream requestLog_;                           // requests.jsonl; guarded by mutex_
  std::map<std::string, RequestRecord> lastByPath_;    // guarded by mutex_
  std::map<std::string, size_t> countByPath_;          // guarded by mutex_
  std::vector<std::string> identityProblems_;          // guarded by mutex_
  std::vector<Activation> activations_;                // guarded by mutex_
  std::vector<StatisticsUpload> statistics_;           // guarded by mutex_
  std::vector<CrashReport> crashes_;                   // guarded by mutex_
};

}  // namespace qx::portal
