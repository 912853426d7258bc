/*
 * Keeps, under one mutex, what the portal has received: a bounded history of request records,
 * counts and the latest record per path, identity problems, and the activation, statistics and
 * crash reports. A request enters at addRequest but reaches requests.jsonl only when addAnswer
 * gives its status; reports are appended to their JSON-lines files as they arrive. Readers get
 * copies.
 */
#include "inbox.h"

#include <strings.h>

#include "base/value_json.h"

namespace qx::portal {
namespace {

// Bounds only the history; counts and the latest record per path keep growing.
constexpr size_t kHistoryLimit = 2000;

Value pairsValue(const Pairs& pairs) {
  Map map;
  for (const auto& [key, value] : pairs) map.set(key, value);
  return map;
}

// Checks byte structure: a lead byte 110xxxxx takes 1 continuation byte, 1110xxxx 2 and 11110xxx
// 3, each continuation being 10xxxxxx. "\xc3\xa9" passes; "\xc3" alone, or any 10xxxxxx or
// 11111xxx byte in lead position, fails.
bool isUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t extra = c < 0x80           ? 0
                   : (c >> 5) == 0x6  ? 1
                   : (c >> 4) == 0xe  ? 2
                   : (c >> 3) == 0x1e ? 3
                                      : 4;
    if (extra == 4) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
        return false;
    }
    i += extra + 1;
  }
  return true;
}

// Binary bodies (statistics envelopes) go into JSON as Base64 data.
Value bodyValue(const std::string& body) {
  if (isUtf8(body)) return body;
  return Bytes(body.begin(), body.end());
}

}  // namespace

std::optional<std::string> RequestRecord::param(const std::string& key) const {
  // Names match case-sensitively, and the first of any duplicates wins.
  for (const auto& [k, v] : params) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::optional<std::string> RequestRecord::header(const std::string& key) const {
  for (const auto& [k, v] : headers) {
    // Header names match without regard to case.
    if (strcasecmp(k.c_str(), key.c_str()) == 0) return v;
  }
  return std::nullopt;
}

Value RequestRecord::toValue() const {
  return Map{{"sequence", sequence},
             {"method", method},
             {"path", path},
             {"query", query},
             {"params", pairsValue(params)},
             {"headers", pairsValue(headers)},
             {"body", bodyValue(body)},
             {"user_agent", userAgent},
             {"range", range},
             {"status", status},
             {"identity_problem", identityProblem},
             {"identity_required", identityRequired}};
}

Value Activation::toValue() const {
  return Map{{"info", info}, {"fields", fields}, {"error", error}};
}

Value StatisticsUpload::toValue() const {
  Map counted;
  for (const auto& [record, count] : counts) counted.set(record, count);
  return Map{{"text", text}, {"counts", std::move(counted)}, {"error", error}};
}

Value CrashReport::toValue() const { return Map{{"text", text}}; }

Inbox::Inbox(std::filesystem::path dir) : dir_(std::move(dir)) {}

void Inbox::append(const std::string& file, const Value& value) {
  std::error_code ignored;
  std::filesystem::create_directories(dir_, ignored);
  std::ofstream out(dir_ / file, std::ios::app);
  out << toJson(value) << '\n';
}

std::uint64_t Inbox::addRequest(RequestRecord record) {
  std::lock_guard lock(mutex_);
  // Sequences keep rising across clear(), which does not reset the counter, so none is reused.
  record.sequence = nextSequence_++;
  if (record.identityRequired && !record.identityProblem.empty()) {
    identityProblems_.push_back(record.path + ": " + record.identityProblem);
  }
  ++countByPath_[record.path];
  // Copies go to lastByPath_ and unanswered_ before the record is moved into the history.
  lastByPath_[record.path] = record;
  unanswered_.emplace(record.sequence, record);
  history_.push_back(std::move(record));
  if (history_.size() > kHistoryLimit) history_.pop_front();
  return history_.back().sequence;
}

void Inbox::addAnswer(std::uint64_t sequence, int status) {
  std::lock_guard lock(mutex_);
  // extract removes the pending record, so an unknown sequence or a second answer for the same
  // request does nothing.
  auto pending = unanswered_.extract(sequence);
  if (pending.empty()) return;
  RequestRecord& record = pending.mapped();
  record.status = status;
  // Searched from the newest end; the record may already have left the history.
  for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
    if (it->sequence == sequence) {
      it->status = status;
      break;
    }
  }
  // Updated only if no later request on that path has replaced it.
  if (auto last = lastByPath_.find(record.path);
      last != lastByPath_.end() && last->second.sequence == sequence) {
    last->second.status = status;
  }
  // Opened on the first answer and kept open afterwards.
  if (!requestLog_.is_open()) {
    std::error_code ignored;
    std::filesystem::create_directories(dir_, ignored);
    requestLog_.open(dir_ / "requests.jsonl", std::ios::app);
  }
  // Flushed per line, so that a reader sees every answered request whole.
  requestLog_ << toJson(record.toValue()) << '\n' << std::flush;
}

void Inbox::addActivation(Activation report) {
  std::lock_guard lock(mutex_);
  append("activations.jsonl", report.toValue());
  activations_.push_back(std::move(report));
}

void Inbox::addStatistics(StatisticsUpload upload) {
  std::lock_guard lock(mutex_);
  append("statistics.jsonl", upload.toValue());
  statistics_.push_back(std::move(upload));
}

void Inbox::addCrash(CrashReport report) {
  std::lock_guard lock(mutex_);
  append("crashes.jsonl", report.toValue());
  crashes_.push_back(std::move(report));
}

// unanswered_ and the sequence counter stay, so requests in flight are still logged when they are
// answered; the files on disk remain.
void Inbox::clear() {
  std::lock_guard lock(mutex_);
  history_.clear();
  lastByPath_.clear();
  countByPath_.clear();
  identityProblems_.clear();
  activations_.clear();
  statistics_.clear();
  crashes_.clear();
}

std::vector<RequestRecord> Inbox::requests() const {
  std::lock_guard lock(mutex_);
  return {history_.begin(), history_.end()};
}

std::optional<RequestRecord> Inbox::last(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = lastByPath_.find(path);
  if (it == lastByPath_.end()) return std::nullopt;
  return it->second;
}

size_t Inbox::count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = countByPath_.find(path);
  return it == countByPath_.end() ? 0 : it->second;
}

std::vector<std::string> Inbox::identityProblems() const {
  std::lock_guard lock(mutex_);
  return identityProblems_;
}

std::vector<Activation> Inbox::activations() const {
  std::lock_guard lock(mutex_);
  return activations_;
}

std::vector<StatisticsUpload> Inbox::statistics() const {
  std::lock_guard lock(mutex_);
  return statistics_;
}

std::map<std::string, std::int64_t> Inbox::statisticCounts() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::int64_t> totals;
  for (const auto& upload : statistics_) {
    // Totals each record name over all uploads: uploads counting {"a":2} and {"a":3} give a total
    // of 5.
    for (const auto& [record, count] : upload.counts) totals[record] += count;
  }
  return totals;
}

std::vector<CrashReport> Inbox::crashes() const {
  std::lock_guard lock(mutex_);
  return crashes_;
}

}  // namespace qx::portal
