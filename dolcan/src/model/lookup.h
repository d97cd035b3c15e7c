// From a transaction or a message to the object that it belongs to. Lines are visited group by
// group, and a line's current call before its pending ones. Each look-up gives the first match, or
// null.
#pragma once

#include "model/phone.h"

namespace pvx::dolcan {

/// The account that has this number, in the first group that has one.
alias* phone_search_alias_by_dial_digits(const phone& ph, std::string_view digits);

/// By the REGISTER transaction of one of its numbers.
alias* phone_search_alias_by_transaction(const phone& ph, const osip_transaction_t& trans);
alias* phone_search_alias_by_inv_transaction(const phone& ph, const osip_transaction_t& trans);
alias* phone_search_alias_by_sub_trans(const phone& ph, const osip_transaction_t& trans);
alias* phone_search_alias_by_bye_transaction(const phone& ph, const osip_transaction_t& trans);

/// By the INVITE transaction of its current call.
line* phone_search_line_by_transaction(const phone& ph, const osip_transaction_t& trans);

// The first of the group's lines that fits; a dialog is that of the line's current call.
line* line_search_dialog_uas(const group& g, osip_message_t& request);
line* line_search_dialog_uac(const group& g, osip_message_t& response);
line* line_search_notin_dial(const group& g);

// Current and pending calls; those in a transfer session are found through the session.
call* phone_search_call_by_inv_trans(const phone& ph, const osip_transaction_t& trans);
call* phone_search_call_by_reinv_trans(const phone& ph, const osip_transaction_t& trans);
call* phone_search_call_by_dialog_uac(const phone& ph, osip_message_t& response);

/// The call of a request's dialog, wherever it is: its peer goes on talking to it while a transfer
/// session has it.
call* phone_search_call_by_dialog_uas(const phone& ph, osip_message_t& request);

// By either of the session's calls.
ct_session* phone_search_ct_session_by_transaction(const phone& ph,
                                                   const osip_transaction_t& trans);
ct_session* phone_search_ct_session_by_dialog_uas(const phone& ph, osip_message_t& request);
ct_session* phone_search_ct_session_by_dialog_uac(const phone& ph, osip_message_t& response);
ct_session* phone_search_ct_session_by_call(const phone& ph, const call& c);

/// Every call, those in transfer sessions included.
std::vector<call*> phone_calls(const phone& ph);

/// By its id, wherever it is.
call* phone_find_call(const phone& ph, call_id id);

/// Whether any of them has the dialog that a Replaces value names.
bool phone_has_replaced_dialog(const phone& ph, std::string_view replaces);

} // namespace pvx::dolcan
