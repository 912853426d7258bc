#pragma once
// The bundle identifiers whose upgrades the user chose to ignore, kept in "UpdateIgnore.cfg" of
// the data directory (a property list whose root is an array of strings) and rewritten whole,
// through a temporary file and a rename, after every change.
//
// Threads: read from background queues, changed from the main thread; mutex_ guards the list
// and its file.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

class QXUpdateIgnoreManager {
 public:
  // Created on first use (loading the file); one per Services (core/services.h).
  static QXUpdateIgnoreManager& sharedInstance();

  // Appends an identifier not yet in the list and writes the file; an empty one is ignored.
  void addApp(const std::string& identifier);
  // Removes the identifier and writes the file.
  void removeApp(const std::string& identifier);
  bool isInlist(const std::string& identifier) const;
  std::vector<std::string> getList() const;

  static std::filesystem::path getCfgPath();

 private:
  QXUpdateIgnoreManager();
  void loadCfg();
  void updateCfg();

  mutable std::mutex mutex_;
  std::vector<std::string> list_;
};
