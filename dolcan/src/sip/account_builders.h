// The requests that a number sends outside any dialog. They share the number's Call-ID and its CSeq
// counter. A builder gives null after logging why.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct alias;
struct contact;

/// `target` is the address to which a registrar has redirected us, or empty.
message_ptr build_register_msg(alias& account, std::string_view target, contact& number);

message_ptr build_options_msg(alias& account, contact& number);
message_ptr build_subscribe_msg(alias& account, std::string_view event);

/// Without a number these two are sent from the account's first.
message_ptr build_message_msg(alias& account, contact* number, std::string_view destination,
                              std::string_view text);
message_ptr build_notify_msg2(alias& account, contact* number, std::string_view destination,
                              std::string_view event, std::string_view content_type,
                              std::string_view body);

} // namespace pvx::dolcan
