// What the answers to our requests say.
#pragma once

#include "common/clock.h"
#include "sipstack/handles.h"

#include <optional>

namespace pvx::dolcan {

struct phone;

constexpr bool is_challenge(int status)
{
    return status == 401 || status == 407;
}

/// The status of the transaction's final answer; 0 when it has had none.
int final_status(const osip_transaction_t& transaction);

/// The lifetime that an answer grants a registration or a subscription; in the expiry mode no more
/// than the limit. Nothing when it names none, or none above 0.
std::optional<seconds> get_expires_in_response(const phone& ph, const osip_message_t& answer,
                                               seconds limit);

} // namespace pvx::dolcan
