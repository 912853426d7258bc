// Packages, icons, splash images and template archives, with byte ranges and the transfer
// switches.

#include <algorithm>
#include <functional>

#include "artwork.h"
#include "file_transfer.h"
#include "png_image.h"
#include "routes.h"

namespace qx::portal {
namespace {

// Largest pixel side of a splash image; a request for 1500 points (3000 pixels) is cut down to
// 2048.
constexpr std::uint32_t kMaxSplashSide = 2048;

// A null body, meaning the file could not be opened, gets a 500 naming the path. Otherwise the
// body goes to sendBody with this path's shaping from the switches, the server's stopping flag and
// a lease from state.transfers.enter(), which is held until the transfer ends.
void send(PortalState& state, const httplib::Request& req, httplib::Response& res,
          std::shared_ptr<BodySource> body, const std::string& type) {
  if (!body) return answerText(res, 500, "cannot read " + req.path);
  sendBody(req, res, std::move(body), type, state.switches.shapingFor(req.path), state.stopping,
           state.transfers.enter());
}

void package(PortalState& state, const httplib::Request& req, httplib::Response& res) {
  // A 404 status from ensureFile stays a 404; every other failure becomes a 500. Either way the
  // status message is the answer text.
  auto path = state.packages->ensureFile(req.matches[1]);
  if (!path)
    return answerText(res, path.status().code() == 404 ? 404 : 500, path.status().message());
  send(state, req, res, fileBody(*path), "application/octet-stream");
}

// A picture of the game named by the path's first number.
void artwork(PortalState& state, const httplib::Request& req, httplib::Response& res,
             const std::function<std::string(const Game&)>& draw) {
  // The route patterns give only digits as the first match.
  const Game* g = state.catalogue.findGameId(std::atoll(req.matches[1].str().c_str()));
  if (!g) return answerText(res, 404, "no game with id " + req.matches[1].str());
  send(state, req, res, memoryBody(draw(*g)), "image/png");
}

// "splash-<height>x<width>.png" in points, drawn at twice the resolution.
void splash(PortalState& state, const httplib::Request& req, httplib::Response& res) {
  // Converts points to pixels at twice the size, kept within [1, kMaxSplashSide]: "0" gives 1,
  // "320" gives 640 and "1500" gives 2048.
  auto side = [](const std::string& points) {
    return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::atol(points.c_str())) * 2, 1,
                                     kMaxSplashSide);
  };
  // The second number in the path is passed first. The colour is chosen from the whole matched
  // path, so the same URL always gets the same colour.
  std::string png = makePng(side(req.matches[2]), side(req.matches[1]), colourFor(req.matches[0]));
  send(state, req, res, memoryBody(std::move(png)), "image/png");
}

void templates(PortalState& state, const httplib::Request& req, httplib::Response& res) {
  // The pattern admits no '/', so the name is a single path component inside the templates
  // directory.
  auto path = state.options.dataDir / "templates" / req.matches[1].str();
  std::error_code ec;
  // The error_code overload makes a failed stat count as a missing file instead of throwing; a
  // directory is also answered with 404.
  if (!std::filesystem::is_regular_file(path, ec))
    return answerText(res, 404, "no template archive " + req.path);
  send(state, req, res, fileBody(path), "application/zip");
}

}  // namespace

void installFileRoutes(Router& router, PortalState& state) {
  const auto recorded = Identity::Recorded;
  router.getPattern(R"(/files/packages/([^/]+\.ipa))", recorded,
                    [&state](const auto& req, auto& res) { package(state, req, res); });
  router.getPattern(R"(/files/icons/(\d+)\.png)", recorded,
                    [&state](const auto& req, auto& res) { artwork(state, req, res, iconPng); });
  router.getPattern(R"(/files/banners/(\d+)\.png)", recorded,
                    [&state](const auto& req, auto& res) { artwork(state, req, res, bannerPng); });
  router.getPattern(
      R"(/files/shots/(\d+)-([1-9])\.png)", recorded, [&state](const auto& req, auto& res) {
        // The pattern admits only 1 to 9. Indexes above kScreenshots are refused before any game
        // is looked up.
        int index = std::atoi(req.matches[2].str().c_str());
        if (index > kScreenshots) return answerText(res, 404, "no " + req.path);
        artwork(state, req, res, [index](const Game& g) { return screenshotPng(g, index); });
      });
  router.getPattern(R"(/files/splash/splash-(\d+)x(\d+)\.png)", recorded,
                    [&state](const auto& req, auto& res) { splash(state, req, res); });
  router.getPattern(R"(/files/templates/(html-[^/]+\.zip))", recorded,
                    [&state](const auto& req, auto& res) { templates(state, req, res); });
}

}  // namespace qx::portal
