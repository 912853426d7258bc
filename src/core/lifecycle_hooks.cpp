/*
 * One process-wide hook set, allocated once and never freed.
 */
#include "core/lifecycle_hooks.h"

namespace qx {

LifecycleHooks& lifecycleHooks() {
  static LifecycleHooks* hooks = new LifecycleHooks();
  return *hooks;
}

}  // namespace qx
