#pragma once
// A sandbox whose portal is the embedded portal (the catalogue's games and flags), and a way to
// write groups of games as text.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/app_wrap_engine.h"
#include "apps/cate_data.h"
#include "support/portal_fixture.h"
#include "support/sandbox_platform.h"

namespace qx::test {

class ClassifyTest : public ::testing::Test {
 protected:
  // Runs the main queue until the engine's flag passes went beyond `before`.
  bool waitForFlags(const QXAppWrapEngine& engine, std::uint64_t before) {
    return sandbox_.runUntil([&] { return engine.flagPassesSettled() > before; },
                             std::chrono::seconds(30));
  }
  // "cateID name: identifier(flags) ..." per group, games in the order the screen shows them.
  static std::vector<std::string> render(const std::vector<std::shared_ptr<QXCateData>>& groups) {
    std::vector<std::string> lines;
    for (const auto& group : groups) {
      std::ostringstream line;
      line << group->cateRecord().cateID << " " << group->cateName() << ":";
      for (const auto& game : group->getSortListWithCreateDate())
        line << " " << game->identifier().value_or("?") << "(" << game->flags() << ")";
      lines.push_back(line.str());
    }
    return lines;
  }

  PortalFixture portal_;
  SandboxPlatform sandbox_{SandboxOptions{.portal = portal_.baseUrl()}};
};

}  // namespace qx::test
