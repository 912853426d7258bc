#pragma once
// The page-template archive the portal offers: every file of the template source directory,
// a "version" file with the template version, and "config.js" naming the portal's address.

#include <filesystem>
#include <string>

#include "base/status.h"

namespace qx::portal {

// The template pages shipped with the portal's sources.
std::filesystem::path defaultTemplateDir();

// Writes the archive to `archive` (through a temporary file beside it).
Status writeTemplateArchive(const std::filesystem::path& sourceDir,
                            const std::filesystem::path& archive, const std::string& version,
                            const std::string& portalBaseUrl);

}  // namespace qx::portal
