#pragma once
// The portal's route groups, installed by the server in this order (the fallback last).

#include "router.h"

namespace qx::portal {

void installProtocolRoutes(Router& router, PortalState& state);
void installPageRoutes(Router& router, PortalState& state);
void installFileRoutes(Router& router, PortalState& state);
// Control and read-back endpoints under "/_control/"; they are neither recorded nor forced.
void installControlRoutes(PortalState& state);

}  // namespace qx::portal
