// Build tool: prepares the bundle's category database from its text source.
// Usage: kestrix_make_zanbo_db <apps.txt> <Zanbo.db>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data/cate_record_dao.h"
#include "data/sqlite/database.h"
#include "data/txt_to_sqlite.h"

namespace fs = std::filesystem;

// Reads the whole text source, builds the database at a ".building" path beside the target, and
// renames it over the target. If the database cannot be opened, the target is left as it was.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <apps.txt> <Zanbo.db>\n", argv[0]);
    // Exit code 2 means wrong usage; 1 means a read, open or write failure.
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  const fs::path target = argv[2];
  const fs::path temp = target.string() + ".building";
  std::error_code error;
  // Errors from creating the folder and removing a leftover ".building" file go into error and are
  // not checked. The removal makes open start from no file.
  fs::create_directories(target.parent_path(), error);
  fs::remove(temp, error);
  int rows = 0;
  {
    auto db = qx::sqlite::Database::open(temp);
    if (!db) {
      std::fprintf(stderr, "%s\n", db.status().message().c_str());
      return 1;
    }
    QXCateRecordDao dao(*db);
    rows = QXTxtToSQLite::importText(text.str(), dao);
    (*db)->close();
  }
  fs::rename(temp, target, error);
  // Only the rename's error is reported; it is the last step that writes error.
  if (error) {
    std::fprintf(stderr, "cannot write %s: %s\n", target.c_str(), error.message().c_str());
    return 1;
  }
  std::printf("%s: %d rows\n", target.c_str(), rows);
  return 0;
}
