#pragma once
// Decodes what the client uploads: statistics bodies (m9 envelope around gzip of the record
// lines) and activation reports (Base64 of gzip of the device text).

#include <string>

#include "inbox.h"

namespace qx::portal {

// "record=count" lines joined by "\n"; the count is after the last "=", since records may
// contain "=" themselves. A line without a numeric count is kept with count 0 and noted in error.
StatisticsUpload parseRecordLines(const std::string& text);

StatisticsUpload decodeStatistics(const std::string& body);

// The form field "data"; spaces are read as "+" in case the form encoding turned them so.
Activation decodeActivation(const std::string& field);

}  // namespace qx::portal
