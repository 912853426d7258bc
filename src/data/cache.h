#pragma once
// Common base of the caches: the validity cache and the memory cache offer hasCached, getCache,
// deleteCache and flushMemory under the same names; the base carries no behaviour.

class QXCache {
 public:
  virtual ~QXCache() = default;
};
