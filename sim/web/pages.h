// The pages that pvxui's browser opens. Names and numbers come from strangers, and a page can dial
// and write files, so nothing gets into one unescaped.
#pragma once

#include "sim/web/records.h"

#include <array>

namespace pvx::sim {

struct call_list_kind {
    const char* list;
    const char* title;
    const char* page;
    const char* last_number_page;
};

constexpr std::array<call_list_kind, 3> call_list_kinds{{
    {"missed_call", "Missed calls", "/pages/record/unanswered-calls2.xml",
     "/pages/last_miscall.txt"},
    {"call_in", "Received calls", "/pages/record/received-calls2.xml", "/pages/last_reccall.txt"},
    {"call_out", "Dialled calls", "/pages/record/outgoing-calls2.xml", "/pages/last_callout.txt"},
}};

constexpr const char* dial_address = "/pages/dial.xml";
constexpr const char* book_address = "/pages/phonebook/phonebook.xml";
constexpr const char* new_entry_address = "/pages/phonebook/new.xml";
constexpr const char* delete_entry_address = "/pages/phonebook/delete.xml";
constexpr const char* deleted_entry_address = "/pages/phonebook/deleted.xml";

/// What the phone has to dial to reach the number; empty for one that it must not be given.
std::string dial_text(std::string_view number);

std::string main_page(bool with_editing);
std::string call_list_page(const call_list_kind& kind);

/// The phone book. The choice goes to the address, as the variable "number".
std::string book_page(std::string_view title, std::string_view address);

std::string new_entry_page();

/// Dials and closes the browser.
std::string dial_page(std::string_view number);

/// Shows a text for a moment and closes the browser.
std::string closing_page(std::string_view text);

} // namespace pvx::sim
