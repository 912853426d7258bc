// kestrix favourites and search: the favourite games and bookmarked pages, and a search as the
// keyword screen runs it (the portal's suggestions, then the address of the result page).

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>

#include "base/value.h"
#include "hosts/cli/command.h"
#include "hosts/cli/wait.h"
#include "personal/favorite_manager.h"
#include "personal/search_manager.h"
#include "platform/platform.h"
#include "screens/search_model.h"

using namespace std::chrono_literals;

namespace qx::cli {
namespace {

// Prints two indented sections, games then pages, in the order of the manager's sorted lists.
void listFavourites(std::ostream& out) {
  auto& favourites = QXFavoriteManager::sharedInstance();
  out << "games\n";
  for (const auto& game : favourites.getGamesSortMutableList())
    out << "  " << game.serverGameID() << "  " << game.title.value_or("") << "  "
        << game.url.value_or("") << "\n";
  out << "pages\n";
  for (const auto& page : favourites.getPagesSortMutableList())
    out << "  " << page.url.value_or("") << "  " << page.title.value_or("") << "\n";
}

ExitCode favourites(Context& context) {
  const auto& args = context.args;
  auto& favourites = QXFavoriteManager::sharedInstance();
  if (args.empty()) {
    listFavourites(context.out);
    return kSuccess;
  }
  // add takes a URL and an optional title; without a title the page gets QXFavorite::kUntitled. It
  // is stamped with the current wall-clock seconds.
  if (args[0] == "add" && (args.size() == 2 || args.size() == 3) && !args[1].empty()) {
    QXFavorite page{args[1], args.size() == 3 ? args[2] : QXFavorite::kUntitled,
                    Date{platform().clock->wallSeconds()}, nullptr};
    favourites.addPage(page);
    return kSuccess;
  }
  if (args[0] == "remove" && args.size() == 2 && !args[1].empty()) {
    // A bookmarked page address is tried before a favourite game's server id, so an argument
    // matching both removes only the page.
    if (favourites.hasPage(args[1])) {
      favourites.removePageWithUrl(args[1]);
    } else if (favourites.hasGame(args[1])) {
      favourites.removeGameWithServerGameID(args[1]);
    } else {
      context.err << "kestrix favourites: no bookmark or favourite game " << args[1] << "\n";
      return kFailure;
    }
    return kSuccess;
  }
  // Any other shape, such as add without a URL or an unknown subcommand, is a usage error.
  context.err << "kestrix favourites: use no arguments, add URL [TITLE] or remove URL|GAME_ID\n";
  return kUsage;
}

// The suggestions come from a request made and heard on the main queue.
std::optional<QXSearchManager::Suggestions> suggestionsFor(const std::string& word) {
  // Held behind a shared_ptr and a mutex, because the delegate runs on the main queue while this
  // thread polls and may fire after the wait gives up.
  struct Answer {
    std::mutex mutex;
    std::optional<QXSearchManager::Suggestions> suggestions;
  };
  auto answer = std::make_shared<Answer>();
  auto manager = QXSearchManager::create();
  // The delegate's keyword argument is ignored; any answer, even an empty list, ends the wait.
  manager->setDelegate([answer](const std::string&, const QXSearchManager::Suggestions& result) {
    std::lock_guard lock(answer->mutex);
    answer->suggestions = result;
  });
  // The request is made on the main queue, and so is the delegate's removal below.
  platform().mainQueue->post([manager, word] { manager->searchFromKeyword(word); });
  auto answered = [answer] {
    std::lock_guard lock(answer->mutex);
    return answer->suggestions.has_value();
  };
  waitUntil(answered, 30s);
  // After the 30 s wait the delegate is cleared on the main queue. The result read below is
  // whatever arrived by then, or none.
  platform().mainQueue->post([manager] { manager->setDelegate(nullptr); });
  std::lock_guard lock(answer->mutex);
  return answer->suggestions;
}

// Exactly one nonempty word; anything else is a usage error.
ExitCode search(Context& context) {
  if (context.args.size() != 1 || context.args[0].empty()) {
    context.err << "kestrix search: needs one word\n";
    return kUsage;
  }
  const std::string& word = context.args[0];
  auto suggestions = suggestionsFor(word);
  // Missing suggestions only produce a warning; the command goes on.
  if (!suggestions) context.err << "kestrix search: the portal gave no suggestions in time\n";
  for (const auto& suggestion : suggestions.value_or(QXSearchManager::Suggestions{}))
    context.out << "  " << suggestion << "\n";
  SearchModel model;
  // The result address is printed even without suggestions; it comes from the model's submitted
  // search.
  model.setText(word);
  context.out << SearchModel::resultsAddress(*model.submit()) << "\n";
  return kSuccess;
}

}  // namespace

void registerPersonalCommands(CommandList& list) {
  list.push_back({"favourites", "[add URL [TITLE] | remove URL|GAME_ID]",
                  "list, bookmark or remove favourite games and pages",
                  "Without arguments prints the favourite games (server game id, title, page) and\n"
                  "the bookmarked pages (address, title), newest first. add bookmarks a page\n"
                  "(title \"未知标题\" when none is given); remove takes a page address or the\n"
                  "server game id of a favourite game.",
                  false, favourites});
  list.push_back({"search", "WORD", "the portal's suggestions for a word, then its result page",
                  "Prints the suggestions, indented, then the address of the local result page;\n"
                  "the word goes into the search history, as a search from the keyword screen.",
                  true, search});
}

}  // namespace qx::cli
