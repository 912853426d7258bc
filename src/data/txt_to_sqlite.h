#pragma once
// Fills "Cate" from a text of lines "identifier,cateID,cateName,appID,appType". The client never
// calls it; the build uses importText to prepare the bundle's database.

#include <string_view>

class QXCateRecordDao;

class QXTxtToSQLite {
 public:
  // Imports the bundle's resource "apps.txt" into the shared database.
  static void txtToSQLite();
  // Inserts one row per line of exactly five comma-separated fields; other lines are skipped.
  // Returns the number of rows inserted.
  static int importText(std::string_view text, QXCateRecordDao& dao);
};
