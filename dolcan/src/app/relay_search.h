// The search, at start-up, for a relay server that grants the phone a UDP association.
#pragma once

#include "app/app.h"

namespace pvx::dolcan {

/// Tries the record's relay servers in order, blocking, and gives the phone the first that binds.
start_result find_relay(app& ap, const app_config& config);

} // namespace pvx::dolcan
