// The phone book: a file of 256-byte records. Record 0 is the header; the others form a chain of
// used entries, the newest first, and a chain of free ones.
//
// A change replaces the whole file, so a power failure leaves the old book or the new one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pvx::ui {

constexpr std::string_view phonebook_path = "/var/lib/pvx/phonebook.db";
constexpr int max_phonebook_entries = 200;

struct phbook_record {
    bool used = false;
    std::uint16_t index = 0; // the record's own number
    std::uint16_t next = 0;  // in its chain; 0 at the end
    std::string name;
    std::string number;
    std::string number2;
    std::string number3;
    std::string memo;
};

/// The fields to set. The memo holds 120 characters, the others 32.
struct phbook_fields {
    std::optional<std::string_view> number;
    std::optional<std::string_view> name;
    std::optional<std::string_view> number2;
    std::optional<std::string_view> number3;
    std::optional<std::string_view> memo;
};

/// Makes an empty book unless there is a sound one. A damaged file is kept as PATH.damaged.
bool init_phonebook(std::string_view path, int count);

/// The record with this number, used or free.
std::optional<phbook_record> get_item(std::string_view path, int index);

/// The first used entry that the test accepts.
std::optional<phbook_record> enum_phonebook(std::string_view path,
                                            const std::function<bool(const phbook_record&)>& match);

// Tests for enum_phonebook.
bool find_by_number(const phbook_record& entry, std::string_view number);
bool find_by_name(const phbook_record& entry, std::string_view beginning);
bool find_by_no(const phbook_record& entry, int index);

/// The entry at a position along the used chain, counted from 1.
std::optional<phbook_record> find_by_index(std::string_view path, int position);

// Look-ups in the book at phonebook_path.
std::optional<std::string> get_name_by_num(std::string_view number);
std::optional<std::string> get_number_by_index(int position);

/// Needs a number, which also serves as the name when there is none.
bool add_item(std::string_view path, const phbook_fields& fields);
bool edit_item(std::string_view path, int index, const phbook_fields& fields);
bool delete_by_no(std::string_view path, int index);

} // namespace pvx::ui
