// The steps that the handlers are made of: placing, answering, holding, taking back, transferring
// and ending a line's calls.
#pragma once

#include "model/line.h"

namespace pvx::dolcan {

// Placing a call.

/// Cuts `dial_number` at its last '#', where that is the key that ends a number.
void cut_at_dial_key(line& ln);

/// Makes the user's input the number to dial.
void accept_number(line& ln);

/// Calls `dial_number`. When that cannot be done, the user is told why.
bool place_call(line& ln);

/// Hangs up and takes the line again, once the current event is over.
void hang_up_and_dial_again(line& ln);

// Answering and ending a call.

bool answer_call(call& c);

/// Ends the current call in the way that its progress asks for, and with it the line's timer and
/// any transfer that was being prepared. Pending calls stay.
void hang_up(line& ln);

/// Lets the current call go without a word to the far end, which knows that it is over.
void drop_current_call(line& ln);

void reject_current_call(line& ln, int status);

// Holding a call and taking it back.

enum class list_end { head, tail };

/// Moves the current call, on hold, to that end of the pending calls; null when it cannot be held.
call* hold_current_call(line& ln, list_end where = list_end::tail);

/// Moves a pending call to the current slot, and tells nobody.
void make_current(line& ln, call& pending);

/// Makes a pending call the current one, answering or resuming it. A call that cannot be resumed
/// becomes the first pending call. False for a null call too.
bool take_back(line& ln, call* pending);

/// The same, and the user is told.
bool return_to_call(line& ln, call* pending);

/// Gives its voice back to a held call that the far end has resumed, and marks that with a tone.
void reconnect_current_call(line& ln);

/// The first pending call of that kind, or null.
call* pending_call(const line& ln, pending_kind kind);

/// The call that the far end has ended while the user was holding, made current for its report.
bool take_ended_call(line& ln);

// Transferring a held call.

void request_transfer(line& ln, const call& held);

/// The held call that the user has asked to transfer. The request is void, and this is null, once
/// that call has ended or has been taken back.
call* call_to_transfer(const line& ln);

/// The target is dialled: hanging up within two seconds transfers without calling it.
void open_transfer_window(line& ln);

/// Sends the held call to the target. It stays held when the REFER cannot be sent.
bool transfer_blind(line& ln, call& held, std::string_view target);

/// Gives up the unanswered current call, and sends the held one, if any, to where that was going.
void hang_up_and_transfer(line& ln, call* held);

/// Joins the held call to the far end of the current one, which must exist. The line is left with
/// neither.
void transfer_attended(line& ln, call& held);

} // namespace pvx::dolcan
