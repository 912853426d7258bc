// Remote pages (home, search results, forum) and the JSON data the page templates read.

#include <algorithm>

#include "routes.h"

namespace qx::portal {
namespace {

// Replaces the four characters <, >, & and ", so text can go into element content and
// double-quoted attributes.
std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The remote pages' look: phone-sized, like the templates.
constexpr const char* kRemoteStyle =
    "*{box-sizing:border-box}body{margin:0;background:#f3f4f6;color:#222;font:14px/1.45 "
    "'Noto Sans CJK SC','Noto Sans SC',sans-serif}h1{margin:0;padding:12px;font-size:17px;"
    "color:#fff;background:#f36100}h2{margin:0;padding:10px 12px 4px;font-size:15px}"
    "ul{list-style:none;margin:0 0 10px;padding:0 12px;background:#fff}li{display:flex;"
    "align-items:center;gap:10px;padding:10px 0;border-bottom:1px solid #eee}li:last-child{"
    "border-bottom:0}li img{width:44px;height:44px;border-radius:10px;flex:none}li div{flex:1;"
    "min-width:0}li b{display:block;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}"
    "small{color:#888}a.get{flex:none;padding:4px 12px;color:#f36100;border:1px solid #f36100;"
    "border-radius:14px;text-decoration:none}.empty{padding:40px 12px;text-align:center;"
    "color:#999}";

// The escaped title serves both as the document title and as the visible heading.
std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
         "content=\"width=device-width, initial-scale=1\"><title>" +
         escapeHtml(title) + "</title><style>" + kRemoteStyle + "</style></head>\n<body><h1>" +
         escapeHtml(title) + "</h1>\n" + body + "</body></html>\n";
}

// Each entry shows the game's latest version and links its "get" button to that version's package
// URL.
std::string gameList(const AnswerContext& ctx, const std::vector<const Game*>& games) {
  std::string html = "<ul class=\"games\">\n";
  for (const Game* g : games) {
    html += "<li data-game-id=\"" + std::to_string(g->gameId) + "\"><img src=\"" +
            ctx.urls.icon(*g) + "\" alt=\"\"><div><b>" + escapeHtml(g->displayName) +
            "</b><small>" + escapeHtml(g->latest().version) + " · " + escapeHtml(g->description) +
            "</small></div><a class=\"get\" href=\"" + ctx.urls.package(*g, g->latest()) +
            "\">下载</a></li>\n";
  }
  return html + "</ul>\n";
}

// The forum: a board per game with a forum, topics in each, the game's icon as the board's.
std::string forum(const AnswerContext& ctx, const std::vector<const Game*>& games) {
  // Topic titles are handed out in turn across the boards, wrapping after the fifth.
  static const char* const kTopics[] = {"新人报到，求带！", "本周活动汇总", "这关到底怎么过？",
                                        "晒晒我的阵容", "官方答疑帖"};
  std::string html = "<h2>热门版块</h2><ul>\n";
  int topic = 0;
  for (const Game* g : games) {
    // When only one game is shown, it gets a board whatever its flags; in a longer list, games
    // whose lowest flag bit is clear are skipped.
    if (games.size() > 1 && !(g->flags & 1)) continue;
    // The post count is the download count divided by 97 with integer division, e.g. 9700
    // downloads shows 100 posts.
    html += "<li><img src=\"" + ctx.urls.icon(*g) + "\" alt=\"\"><div><b>" +
            escapeHtml(g->displayName) + " 专区</b><small>" + kTopics[topic++ % 5] + " · " +
            std::to_string(g->downloads / 97) + " 帖</small></div></li>\n";
  }
  return html + "</ul>\n";
}

// A stable sort, so games with equal download counts keep their catalogue order.
std::vector<const Game*> byDownloads(std::vector<const Game*> games) {
  std::stable_sort(games.begin(), games.end(),
                   [](const Game* a, const Game* b) { return a->downloads > b->downloads; });
  return games;
}

Value summaries(const AnswerContext& ctx, const std::vector<const Game*>& games) {
  Array list;
  for (const Game* g : games) list.push_back(gameSummary(ctx, *g));
  return list;
}

// "online" (type 1), "single" (any other type) or everything.
std::vector<const Game*> ofKind(const Catalogue& catalogue, const std::string& kind) {
  std::vector<const Game*> games;
  for (const Game* g : listedGames(catalogue)) {
    // Worked examples: kind "online" keeps type-1 games; "single", or any other unrecognised kind
    // such as "new", keeps every game of another type, because it compares unequal to "online".
    bool online = g->type == 1;
    if (kind.empty() || kind == "all" || (kind == "online") == online) games.push_back(g);
  }
  return games;
}

// Each category's count covers only listed games, so unlisted games never add to it.
Value categories(const Catalogue& catalogue) {
  Array list;
  for (const auto& c : catalogue.categories()) {
    auto games = listedGames(catalogue);
    auto n = std::count_if(games.begin(), games.end(),
                           [&c](const Game* g) { return g->categoryId == c.id; });
    list.push_back(Map{{"id", c.id}, {"name", c.name}, {"count", static_cast<std::int64_t>(n)}});
  }
  return list;
}

void installPages(Router& router, PortalState& state) {
  const auto recorded = Identity::Recorded;
  // The home page lists every listed game, most downloaded first.
  router.get("/index.html", recorded, [&state](const auto&, auto& res) {
    auto ctx = state.answers();
    res.set_content(page("推荐", gameList(ctx, byDownloads(listedGames(state.catalogue)))),
                    "text/html; charset=utf-8");
  });
  // A search with no results shows an empty-state paragraph in place of the list; the keyword is
  // echoed, escaped, in the title.
  router.get("/search.html", recorded, [&state](const auto& req, auto& res) {
    std::string keyword = req.get_param_value("keyword");
    auto found = searchGames(state.catalogue, keyword);
    std::string body = found.empty() ? "<p class=\"empty\">没有找到相关游戏</p>\n"
                                     : gameList(state.answers(), found);
    res.set_content(page("搜索：" + keyword, body), "text/html; charset=utf-8");
  });
  // Both paths share one handler.
  for (const char* path : {"/Index.htm", "/forum/Index.htm"}) {
    router.get(path, recorded, [&state](const auto& req, auto& res) {
      std::string title = "社区";
      std::vector<const Game*> games = byDownloads(listedGames(state.catalogue));
      // An unknown or unparseable gid keeps the default title and the full board list, sorted by
      // downloads.
      if (req.has_param("gid")) {
        const Game* g = state.catalogue.findGameId(std::atoll(req.get_param_value("gid").c_str()));
        if (g) {
          title = g->displayName + " 论坛";
          games = {g};
        }
      }
      res.set_content(page(title, forum(state.answers(), games)), "text/html; charset=utf-8");
    });
  }
}

void installData(Router& router, PortalState& state) {
  const auto recorded = Identity::Recorded;
  router.get("/data/categories.json", recorded,
             [&state](const auto&, auto& res) { answerJson(res, categories(state.catalogue)); });
  router.get("/data/games.json", recorded, [&state](const auto& req, auto& res) {
    std::vector<const Game*> games;
    // With no category parameter every listed game is returned; a value that does not parse
    // becomes 0 through atoll and matches only category 0.
    bool all = !req.has_param("category");
    std::int64_t category = std::atoll(req.get_param_value("category").c_str());
    for (const Game* g : listedGames(state.catalogue)) {
      if (all || g->categoryId == category) games.push_back(g);
    }
    answerJson(res, summaries(state.answers(), games));
  });
  router.get("/data/rankings.json", recorded, [&state](const auto& req, auto& res) {
    // A missing kind parameter reads as empty, which selects every listed game.
    auto games = byDownloads(ofKind(state.catalogue, req.get_param_value("kind")));
    answerJson(res, summaries(state.answers(), games));
  });
  router.get("/data/recommend.json", recorded, [&state](const auto&, auto& res) {
    auto games = byDownloads(listedGames(state.catalogue));
    // Keeps at most the six most downloaded games; fewer games give a shorter list.
    games.resize(std::min<size_t>(games.size(), 6));
    answerJson(res, summaries(state.answers(), games));
  });
  router.get("/data/search.json", recorded, [&state](const auto& req, auto& res) {
    answerJson(res, summaries(state.answers(),
                              searchGames(state.catalogue, req.get_param_value("keyword"))));
  });
  router.get("/data/game.json", recorded, [&state](const auto& req, auto& res) {
    const Game* g = state.catalogue.findGameId(std::atoll(req.get_param_value("gid").c_str()));
    // An unlisted game answers 404 just as an unknown id does, so it cannot be read through its
    // id.
    if (!g || !g->listed)
      return answerText(res, 404, "no game with id " + req.get_param_value("gid"));
    answerJson(res, gameDetails(state.answers(), *g));
  });
}

}  // namespace

// Pages are installed before the JSON data routes.
void installPageRoutes(Router& router, PortalState& state) {
  installPages(router, state);
  installData(router, state);
}

}  // namespace qx::portal
