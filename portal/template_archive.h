#pragma once
// The page-template archive: every file of the template source directory, a "version" file with
// the template version, "config.js" naming the portal's address and, in the archive the client
// ships with, the first-launch guide's pictures. The portal's template upgrades leave the guide
// out: the client shows a guide once per set of pictures an archive brings, so an upgrade that
// carried one would bring it back after every template change.

#include <filesystem>
#include <string>

#include "base/status.h"

namespace qx::portal {

enum class GuidePictures { Omitted, Included };

// The template pages shipped with the portal's sources.
std::filesystem::path defaultTemplateDir();

// Writes the archive to `archive` (through a temporary file beside it).
Status writeTemplateArchive(const std::filesystem::path& sourceDir,
                            const std::filesystem::path& archive, const std::string& version,
                            const std::string& portalBaseUrl, GuidePictures guide);

}  // namespace qx::portal
