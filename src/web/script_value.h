#pragma once
// The one way a value enters a script that native code builds: as a JSON literal that a script
// parser reads back as the same value, whatever the text holds. On top of JSON's own escaping,
// U+2028 and U+2029 (line ends to older script parsers) and "</" (which would end an inline
// script element) are escaped. Thread-safe.

#include <optional>
#include <string>

#include "base/value.h"

namespace qx {

std::string scriptLiteral(const Value& value);

// "name(argument)" with the argument as a script literal.
std::string scriptCall(const std::string& function, const Value& argument);

// A page's callback id as a script literal: only a number or a string is accepted.
std::optional<std::string> callbackIdLiteral(const Value* callbackId);

}  // namespace qx
