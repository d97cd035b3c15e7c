// The keys while a number is entered. The keypad server edits the field and reports each key, which
// we follow in dial_buf to see star codes and complete numbers.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// How long the line stays taken with nothing typed.
constexpr seconds first_key_wait = 60s;

int pvxui_key_pressing(pvxui& ui, std::string_view event, std::string_view key);
int oninput_in_awaiting_input_state(pvxui& ui, std::string_view event, std::string_view text);
int enterkey_press_in_input_state(pvxui& ui, std::string_view event, std::string_view key);
int pound_key_press_in_awaiting_input_state(pvxui& ui, std::string_view event,
                                            std::string_view key);
int pvxui_lr_key_press_in_dial(pvxui& ui, std::string_view event, std::string_view key);
int f1_key_pressing_in_dial(pvxui& ui, std::string_view event, std::string_view key);
void pvxui_redial(pvxui& ui);
void dial_esc_key(pvxui& ui);

/// Lifting the handset or pressing the speaker key sends what has been typed.
void hookflash_up_in_dial_state(pvxui& ui);
void sk_key_press_in_dial_state(pvxui& ui);

void awaiting_input_state_timeout(pvxui& ui);

/// The second in which a complete number could still be corrected is over.
void time_to_dialout(pvxui& ui);

} // namespace pvx::ui
