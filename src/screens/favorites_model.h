#pragma once
// The favourites page: favourite games ("游戏", marked by server game id) and bookmarked pages
// ("书签", marked by url), newest first, with edit mode, select-all and the foot bar's "取消收藏".
//
// Threads: main queue.
#include <string>
#include <vector>

#include "personal/favorite.h"
#include "screens/edit_marks.h"

namespace qx {

struct FavoriteRow {
  std::string key;  // server game id or url
  std::string name;
  std::string detail;   // games: "V%@"; pages: the url
  std::string size;     // games: "%0.1fM"
  std::string url;      // where a tap opens it
  std::string iconUrl;  // games only
  bool marked = false;
};

class FavoritesModel {
 public:
  enum Segment { Games = 0, Pages = 1 };
  static constexpr const char* kEmptyGames = "没有收藏，遇到喜欢的游戏可收藏到这里~";
  static constexpr const char* kEmptyPages = "没有收藏，遇到实用的信息可收藏到这里~";

  void reload();
  void chooseSegment(Segment segment);
  Segment segment() const { return segment_; }
  std::vector<FavoriteRow> rows() const;
  std::string emptyText() const;
  EditBarButtons bar();

  void setEditing(bool on);
  void selectAll(bool on);
  void toggleMark(const std::string& key);
  const EditMarks& marks() const { return marks_[segment_]; }
  // "取消收藏": removes the marked entries, shows "取消成功".
  void removeMarked();
  // Where a tapped entry opens: a "file" address in the local browser, any other in the web one.
  static bool opensLocally(const std::string& url);

 private:
  std::vector<QXFavorite> games_;
  std::vector<QXFavorite> pages_;
  EditMarks marks_[2];
  Segment segment_ = Games;
};

}  // namespace qx
