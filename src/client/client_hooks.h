#pragma once
// The client's wiring: every lifecycle hook connected to the subsystem that serves it.

#include "core/lifecycle_hooks.h"

namespace qx {

LifecycleHooks defaultLifecycleHooks();
// Makes defaultLifecycleHooks() the hooks in force. The host calls it before the launch.
void connectClientHooks();

}  // namespace qx
