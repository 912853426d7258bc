#pragma once
// The local database "Zanbo.db" in the documents directory. On first use the prepared copy of
// the bundle is copied there; a file already there (the user's rows) is never replaced.
// Each QXDB owns one connection. Thread-safe to create from any thread.

#include <memory>

#include "data/sqlite/database.h"

class QXDB {
 public:
  // Copies the prepared database out when none is there, then opens it; false when it cannot
  // be opened. Already open: true.
  bool initDatabase();
  // The open connection, or null when the database cannot be opened.
  std::shared_ptr<qx::sqlite::Database> getDatabase();
  void closeDatabase();

 private:
  std::shared_ptr<qx::sqlite::Database> db_;
};
