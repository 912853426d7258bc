// Which splash image is in use, by the period the portal gave.

#include "sync/splash.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "core/atomic_file.h"
#include "core/util_file.h"
#include "support/sandbox_platform.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// Both fakes share the same eight leading bytes and differ only in their tails, so a comparison
// tells which one was put in place.
const std::string kDownloadedImage = std::string("\x89PNG\r\n\x1a\n", 8) + "downloaded";
const std::string kOldImage = std::string("\x89PNG\r\n\x1a\n", 8) + "old";

// The bundled image's bytes, or the word missing when they cannot be read, so a comparison against
// it still fails visibly.
std::string defaultImage() {
  return readFile(QXSplash::splashPathInMainBundle()).value_or("missing");
}

TEST(Splash, CheckSplashFollowsThePeriod) {
  struct Case {
    const char* label;
    std::optional<std::pair<double, double>> period;  // seconds relative to now
    bool downloaded;
    bool splashPresent;
    bool expectDownloaded;  // else the default image, or the old one when kept
    bool expectOld = false;
  };
  // The downloaded image is expected only strictly inside the period; without it, an existing
  // splash is kept, otherwise the bundled default is copied; a begin time equal to now does not
  // count as begun.
  const Case cases[] = {
      {"no period stored", std::nullopt, true, true, false},
      {"inside the period", std::pair{-60.0, 60.0}, true, true, true},
      {"inside, image not downloaded, splash kept", std::pair{-60.0, 60.0}, false, true, false,
       true},
      {"inside, nothing there yet", std::pair{-60.0, 60.0}, false, false, false},
      {"period ended", std::pair{-120.0, -60.0}, true, true, false},
      {"period not begun", std::pair{60.0, 120.0}, true, true, false},
      {"begins this second (strict)", std::pair{0.0, 60.0}, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets its own sandbox and reads now from that sandbox's clock.
    test::SandboxPlatform sandbox;
    const double now = sandbox.clock().wallSeconds();
    const fs::path downloaded = QXUtilFile::dataPath("Data/splash.png");
    if (c.downloaded) {
      ASSERT_TRUE(writeFileAtomically(downloaded, kDownloadedImage));
    }
    if (c.splashPresent) {
      ASSERT_TRUE(writeFileAtomically(QXSplash::splashPath(), kOldImage));
    }
    QXSplash::setDownloadPath(downloaded.string());
    if (c.period) {
      // Times are stored in milliseconds: with now at 1000 s and an offset of -60 s, the begin
      // time is 940000.
      QXSplash::setBeginTime(static_cast<std::int64_t>((now + c.period->first) * 1000));
      QXSplash::setExpireTime(static_cast<std::int64_t>((now + c.period->second) * 1000));
    }

    QXSplash::checkSplash();
    const std::string expected = c.expectDownloaded ? kDownloadedImage
                                 : c.expectOld      ? kOldImage
                                                    : defaultImage();
    EXPECT_EQ(readFile(QXSplash::splashPath()), expected);
  }
}

TEST(Splash, ImageIsChosenOnFirstUseAndMustBeAnImage) {
  test::SandboxPlatform sandbox;
  EXPECT_EQ(QXSplash::splashFileName(), "Default-568h@2x.png");  // the 320 x 568 screen
  // No splash file exists yet, so the first call to splashImage has to supply the bundled default.
  ASSERT_FALSE(fs::exists(QXSplash::splashPath()));
  const auto image = QXSplash::splashImage();
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(std::string(image->begin(), image->end()), defaultImage());

  // A body that is not an image, such as an error page written over the splash, makes splashImage
  // return nothing.
  ASSERT_TRUE(writeFileAtomically(QXSplash::splashPath(), "<html>not found</html>"));
  EXPECT_FALSE(QXSplash::splashImage().has_value());
}

}  // namespace
}  // namespace qx
