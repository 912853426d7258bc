/*
 * Draws the guide's pictures on a Canvas. Each picture starts from a gradient and then paints
 * Shapes, which are predicates telling whether a point (x, y) lies inside, one over another with
 * an optional opacity, so later paints cover earlier ones. box, disc and triangle build these
 * predicates. pageBase lays the backdrop the three pages share, and each page function adds its
 * own drawing on top. guideArchiveEntries pairs every PNG with its archive path, and the drawings
 * use only constants.
 */
#include "guide_artwork.h"

#include <algorithm>
#include <cmath>

#include "canvas.h"

namespace qx::portal {
namespace {

const Rgb kWhite{255, 255, 255};
const Rgb kBand{250, 250, 250};
const Rgb kAccent = hsl(210, 0.75, 0.52);

// A rectangle with corners rounded by radius. dx and dy measure how far the point lies outside the
// rectangle shrunk by radius on every side. In box(0,0,10,10,2), (0,0) has dx=dy=2 and 8 > 4, so
// it is cut off; (1,5) has dx=1, dy=0 and lies inside. With radius 0 this is a plain rectangle.
Shape box(double x0, double y0, double x1, double y1, double radius = 0) {
  return [=](double x, double y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const double dx = std::max({x0 + radius - x, 0.0, x - (x1 - radius)});
    const double dy = std::max({y0 + radius - y, 0.0, y - (y1 - radius)});
    return dx * dx + dy * dy <= radius * radius;
  };
}

Shape disc(double cx, double cy, double r) {
  // The comparison is strict, so points exactly on the rim lie outside.
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) < r; };
}

// The triangle a, b, c, in either winding.
Shape triangle(double ax, double ay, double bx, double by, double cx, double cy) {
  return [=](double x, double y) {
    // Cross product of the edge p→q with the point; its sign tells which side the point is on. A
    // point inside gives all three the same sign whatever the winding, and points on an edge count
    // as inside.
    auto side = [&](double px, double py, double qx, double qy) {
      return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    const double s1 = side(ax, ay, bx, by), s2 = side(bx, by, cx, cy), s3 = side(cx, cy, ax, ay);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
  };
}

// What every page shares: the gradient of its hue, soft bubbles, the glow behind the drawing and
// two caption bars under it. The drawing is centred on (180, 260).
Canvas pageBase(double hue) {
  Canvas canvas(kGuidePageWidth, kGuidePageHeight);
  // The second colour is the hue turned back by 20 degrees; fmod keeps it in [0, 360), so hue 28
  // gives 8.
  canvas.gradient(hsl(hue, 0.65, 0.64), hsl(std::fmod(hue + 340, 360), 0.6, 0.44));
  // Each row is x, y and radius.
  const double bubbles[][3] = {{40, 70, 46}, {330, 120, 30}, {300, 520, 60}, {30, 470, 24}};
  for (const auto& b : bubbles) canvas.paint(disc(b[0], b[1], b[2]), kWhite, 0.1);
  canvas.paint(disc(180, 260, 135), kWhite, 0.16);
  canvas.paint(box(80, 428, 280, 444, 8), kWhite, 0.92);
  canvas.paint(box(115, 458, 245, 470, 6), kWhite, 0.6);
  return canvas;
}

// The portal's games on a phone.
std::string gamesPage() {
  Canvas canvas = pageBase(210);
  // The shadow sits 4 right of and 6 below the white phone body painted next.
  canvas.paint(box(112, 142, 252, 384, 20), hsl(210, 0.35, 0.25), 0.25);  // shadow
  canvas.paint(box(108, 136, 248, 378, 20), kWhite);
  canvas.paint(box(118, 162, 238, 352, 6), hsl(210, 0.3, 0.94));
  canvas.paint(box(158, 147, 198, 152, 2.5), hsl(210, 0.1, 0.8));
  canvas.paint(disc(178, 365, 6), hsl(210, 0.1, 0.85));
  canvas.paint(box(124, 168, 232, 210, 5), hsl(195, 0.75, 0.6));
  canvas.paint(disc(150, 189, 11), kWhite, 0.8);
  const double hues[] = {0, 40, 120, 280, 330, 170, 60, 230, 20};
  for (int i = 0; i < 9; ++i) {
    // A 3×3 grid of icons 37 apart across and 43 down: i=4 puts an icon at (164, 263). Each icon
    // is 28 square with a label bar under it.
    const double x = 127 + (i % 3) * 37, y = 220 + (i / 3) * 43;
    canvas.paint(box(x, y, x + 28, y + 28, 7), hsl(hues[i], 0.7, 0.58));
    canvas.paint(box(x + 2, y + 32, x + 26, y + 36, 2), hsl(210, 0.1, 0.75));
  }
  return canvas.png();
}

// A game coming down into the client.
std::string downloadPage() {
  const double hue = 150;
  Canvas canvas = pageBase(hue);
  const Rgb ink = hsl(hue, 0.6, 0.4);
  canvas.paint(disc(180, 250, 92), kWhite);
  canvas.paint(box(166, 188, 194, 252, 4), ink);
  canvas.paint(triangle(134, 246, 226, 246, 180, 300), ink);
  canvas.paint(box(134, 308, 226, 320, 6), ink);
  // The progress bar: the full track at 35% opacity, then its first 114 of 160 pixels opaque.
  canvas.paint(box(100, 372, 260, 386, 7), kWhite, 0.35);
  canvas.paint(box(100, 372, 214, 386, 7), kWhite);
  return canvas.png();
}

// Play: a game pad.
std::string playPage() {
  const double hue = 28;
  Canvas canvas = pageBase(hue);
  canvas.paint(box(92, 206, 272, 306, 50), hsl(hue, 0.5, 0.3), 0.25);  // shadow
  canvas.paint(box(88, 200, 268, 300, 50), kWhite);
  const Rgb ink = hsl(hue, 0.75, 0.5);
  // The two crossing bars make the direction pad.
  canvas.paint(box(118, 242, 162, 258, 3), ink);
  canvas.paint(box(132, 228, 148, 272, 3), ink);
  // Each row is x, y and the button's hue.
  const double buttons[][3] = {{222, 230, 0}, {242, 250, 210}, {202, 250, 120}, {222, 270, 50}};
  for (const auto& b : buttons) canvas.paint(disc(b[0], b[1], 9.5), hsl(b[2], 0.7, 0.55));
  const double sparkles[][3] = {{118, 160, 12}, {250, 148, 16}, {288, 196, 9}};
  for (const auto& s : sparkles)
    canvas.paint(
        [=](double x, double y) { return std::abs(x - s[0]) + std::abs(y - s[1]) * 0.5 < s[2]; },
        kWhite, 0.9);
  return canvas.png();
}

// Behind the pages, where none covers.
std::string background() {
  Canvas canvas(64, 64);
  canvas.gradient(hsl(210, 0.25, 0.96), hsl(210, 0.25, 0.9));
  return canvas.png();
}

// The go button: a right arrow on a disc, its corners the colour of the band it sits on.
std::string goArrow() {
  Canvas canvas(88, 88);
  // The same colour at both ends of the gradient gives a flat fill, matching the band that the
  // button sits on.
  canvas.gradient(kBand, kBand);
  canvas.paint(disc(44, 44, 40), kAccent);
  canvas.paint(box(24, 39, 50, 49, 2), kWhite);
  canvas.paint(triangle(46, 26, 46, 62, 66, 44), kWhite);
  return canvas.png();
}

// The bottom band: light, with a hairline along its top.
std::string bottomBand() {
  Canvas canvas(720, 128);
  canvas.gradient(kBand, kBand);
  canvas.paint(box(0, 0, 720, 2), Rgb{222, 222, 222});
  return canvas.png();
}

std::string slider() {
  Canvas canvas(240, 8);
  canvas.gradient(kAccent, kAccent);
  return canvas.png();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> guideArchiveEntries() {
  // The pages are listed in the order they show.
  const std::string pictures = "tiro_guide_images/picture/", icons = "tiro_guide_images/icon/";
  return {{pictures + "guide_1.png", gamesPage()},
          {pictures + "guide_2.png", downloadPage()},
          {pictures + "guide_3.png", playPage()},
          {icons + "userguide_bg@2x.png", background()},
          {icons + "userguide_icon_Arrow@2x.png", goArrow()},
          {icons + "userguide_bottom_bg@2x.png", bottomBand()},
          {icons + "userguide_slide@2x.png", slider()}};
}

}  // namespace qx::portal
