// What the web server keeps beneath PVX_ROOT: the three call lists, and the phone book that it
// shares with pvxui.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace pvx::sim {

struct call_record {
    std::string number;
    std::string name;
    std::time_t start = 0;
    int duration_s = 0;
};

/// The newest call first. The lists are "missed_call", "call_in" and "call_out".
std::vector<call_record> read_call_list(std::string_view list);

/// The oldest record makes room.
bool add_to_call_list(std::string_view list, const call_record& call);

struct book_entry {
    std::string name;
    std::string number;
    std::string further_fields; // as they stand in the file
};

/// The newest entry first.
std::vector<book_entry> read_phone_book();

/// False when there are too many entries or the file cannot be written.
bool write_phone_book(const std::vector<book_entry>& entries);

} // namespace pvx::sim
