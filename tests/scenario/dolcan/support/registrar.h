// The peer as a registrar that the test answers itself, and that reckons every digest on its own
// from what the credentials say, for the password "secret".
#pragma once

#include "tests/scenario/dolcan/support/scenario.h"

namespace pvx::test {

/// The response that the credentials must carry for this request, reckoned over its Request-URI
/// and, for integrity, its body as they came, as a server that checks the credentials does.
std::string expected_response(const std::string& credentials, const sip_text& request);

struct RegistrarScenario : Scenario {
    /// Starts a phone whose REGISTERs the test answers itself.
    sip_text first_register(const options& extra = {});

    /// The next REGISTER, which must come after just this time.
    sip_text register_after(milliseconds time);

    /// The request's credentials, which must be right and name the request's own Request-URI.
    std::string checked(const sip_text& request, std::string_view header = "Authorization") const;
};

} // namespace pvx::test
