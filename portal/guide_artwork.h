#pragma once
// The first-launch guide's pictures, drawn in code: three phone-sized pages (the portal's games,
// a download, play) and the four pieces the guide screen lays over them. Deterministic PNG bytes.
// Thread-safe.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qx::portal {

inline constexpr std::uint32_t kGuidePageWidth = 360, kGuidePageHeight = 640;
inline constexpr int kGuidePages = 3;

// The guide as template archive entries: path under the template root, then PNG bytes; the pages
// under "tiro_guide_images/picture", in the order they show, and the pieces under
// "tiro_guide_images/icon" by the names the client looks for.
std::vector<std::pair<std::string, std::string>> guideArchiveEntries();

}  // namespace qx::portal
