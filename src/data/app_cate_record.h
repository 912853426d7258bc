#pragma once
// One row of the "Cate" table: which portal game and category a bundle identifier belongs to.

#include <cstdint>
#include <string>

struct QXAppCateRecord {
  std::string identifier;    // bundle identifier, the key of every look-up
  std::string cateID;        // portal category id
  std::string cateName;      // portal category name
  std::string appID;         // portal game id
  std::int32_t appType = 0;  // 1 an online game, anything else single-player

  bool operator==(const QXAppCateRecord&) const = default;
};
