// The SIP and no-answer times, which come from the store whatever the command line says.
#pragma once

namespace pvx::dolcan {

void set_osip_default_value();

} // namespace pvx::dolcan
