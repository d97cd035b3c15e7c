// What the handlers tell the user interface, in whichever of the three dialects it speaks. All of
// it is safe on a line without a current call.
#pragma once

#include "model/ui_messages.h"

#include <initializer_list>

namespace pvx::dolcan {

/// One piece of news in each dialect; a dialect that is left out hears nothing.
struct ui_news {
    std::initializer_list<std::string_view> standard;
    std::initializer_list<std::string_view> old_ui;
    std::string_view new_ui;     // a message of its own
    std::string_view state_body; // for the STATE message of --newui that follows the event
};

void announce(line& ln, const ui_news& news);

/// With --newui, sends the line's state and the body gathered for it.
void line_send_state(line& ln);

/// The pending calls, for the two dialects that can show them.
void report_pending(line& ln);

// The current call.

/// "callstate" with its number, its name and the seconds since it began.
std::string callstate_message(const line& ln);

/// The same as the body of a STATE message, without a final newline.
std::string call_details(const line& ln);

/// Its account is in use.
void report_used(line& ln);

/// The user talks on it again, having taken it back.
void report_call_taken_back(line& ln);

/// Zero for a call that was never connected, whatever has happened to the date.
std::time_t seconds_connected(const call& c);

/// It has just been placed.
void report_connecting(line& ln);

// The end of a call.

/// The record of the current call, or of the number dialled, as one that was never connected.
call_record unanswered_record(const line& ln, call_direction direction);

/// The record of the current call, which ends now; nothing when there is none.
std::optional<call_record> close_record(line& ln);

void report_record(line& ln, const std::optional<call_record>& record);

/// The line is idle again, perhaps after a call.
void report_idle(line& ln, const std::optional<call_record>& record = std::nullopt);

/// The far end has hung up.
void report_far_end_gone(line& ln);

} // namespace pvx::dolcan
