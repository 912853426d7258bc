#pragma once
// The template baseline: the bundle's "html.zip" unpacked into the local page directory
// (Documents/html) on the first launch of each version, over what is there; the template
// download then brings it up to date. Any thread.

namespace qx {

// Unpacks and re-reads the template version; a missing or broken archive unpacks nothing and
// says so in the log.
void unZipLocalHtml();

}  // namespace qx
