// The phone logic's reading of the configuration store. Most settings are read at the moment of
// use, so that a change takes effect at once; those that are kept in the pvxui object are not.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

board read_board();

/// The title, the vendor line and the time zone of the idle screen.
void set_default(pvxui& ui);
void set_title(pvxui& ui);
void set_vendor(pvxui& ui);

/// The offset that TZ names: "+8", "-5" or the same after "GMT".
std::chrono::hours set_timezone();

/// Hands TZ to the C library, which counts the hours the other way round.
void init_tz();

/// The dialling mode, with the prefix of a LAN phone.
void init_mgw_prefix(pvxui& ui);
void set_lan_phone_subnet(pvxui& ui, std::string_view prefix);

/// Nothing when the key is absent or empty.
std::optional<seconds> stored_seconds(std::string_view key);

bool is_sip_endpoint();

/// Whether calls are to be refused.
bool do_not_disturb(const pvxui& ui);

bool star_codes_enabled();

/// Whether missed calls make the network LED blink.
bool msg_led_blink();

/// The one number that the phone may dial, if it is set up like that.
std::optional<std::string> hot_line_number();

enum class pound_key_use { command, digit, leading_digit };
pound_key_use pound_key_setting();

/// The pause after which the digits typed so far are dialled.
seconds get_auto_dial_timer();

/// The same after the redial key in idle; nothing when only the user sends a number.
std::optional<seconds> auto_dial_time();

} // namespace pvx::ui
