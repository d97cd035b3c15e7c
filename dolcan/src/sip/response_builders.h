// The phone's answers to requests. An answer has no body, and its To tag and Contact are the
// caller's business (see message_forms.h). A builder gives null after logging why.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct alias;
struct phone;

/// The phrase of a status line; "Unknown" for a code that the table lacks.
std::string_view get_reason(int code);

message_ptr build_response_msg(const osip_message_t& request, phone& ph, int code);

/// A redirection to the account's forward number.
message_ptr build_3xx_msg(const osip_message_t& request, alias& account, int code);

} // namespace pvx::dolcan
