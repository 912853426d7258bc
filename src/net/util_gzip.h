#pragma once
// gzip compression of request and statistics bodies. Stateless; callable from any thread.
// Outcomes go to the developer log (core/log.h).

#include <optional>

#include "base/bytes.h"

class QXUtilGzip {
 public:
  // zlib deflate with the gzip wrapper (window bits 31), default level and strategy, memory
  // level 8. Absent for an empty input or a zlib failure.
  static std::optional<qx::Bytes> gzipData(const qx::Bytes& data);
};
