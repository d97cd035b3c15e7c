// What the phone keeps beside the phone book: the levels in the configuration store, and the
// records that it exchanges with the board's record tool through temporary files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pvx::ui {

/// What the text display gets while no contrast is stored.
constexpr int default_text_lcd_contrast = 3;

/// The stored text of a level; empty when there is none.
std::string get_memorydial_record(std::string_view key);

/// Stores without saving.
void write_memorydial_record(std::string_view key, std::string_view value);

void save_volume_and_gray(int speaker, int handset, int ring, int gray);

struct call_info {
    std::string num;
    std::string name;
};

/// Splits "number,name)" into parts of at most 127 characters. The name is never empty.
call_info get_callinfo(std::string_view text);

/// Fetches /tmp/phonebook from the record tool unless it is there already.
void get_phone_record();
void write_phone_record();

enum class call_record_type { incoming = 1, outgoing = 3 };

/// Call records go to the tool with the first call and then with every third.
struct call_record_counters {
    int outgoing = 1;
    int incoming = 1;
};

void write_call_record(call_record_counters& counters, call_record_type type);

/// The number of a memory-dial key: empty when it has none, nothing when there is no list.
std::optional<std::string> get_memdial_number(std::string_view key);

} // namespace pvx::ui
