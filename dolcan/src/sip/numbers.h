// Which number of an account a message or a user part names.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct alias;
struct contact;

/// The account's first number.
std::string_view get_dial_digits(const alias& account);

/// The number with these digits, else the first.
contact& get_contact_by_dial_digits(const alias& account, std::string_view digits);

/// The user part of From.
std::string_view get_username_from_msg(const osip_message_t& message);

/// The number in the From of a request of ours or of its answer; null for a stranger.
contact* get_contact_from_msg(const osip_message_t& message, const alias& account);

/// The number in the To of a received request; null for a stranger.
contact* get_contact_from_received_msg(const osip_message_t& message, const alias& account);

} // namespace pvx::dolcan
