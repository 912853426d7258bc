#pragma once
// The line format of the packaged configuration file "QXGameConfig.ini": each "\n"-separated
// line is the Base64 text of an m9 envelope (request key) of the UTF-8 text key=value.
// Pure functions; callable from any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

using PackParams = std::map<std::string, std::string>;

// Every line that decodes to exactly one "=" gives an entry (a later key replaces an earlier
// one); empty, undecodable, non-UTF-8 lines and lines with no or several "=" are skipped.
PackParams parsePackParams(std::string_view fileText);

// The file line for key=value (no line end); absent when the envelope cannot be made.
std::optional<std::string> encodePackParamLine(std::string_view keyValue);

}  // namespace qx
