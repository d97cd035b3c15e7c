#include "phone/phone_book.h"

#include "common/console.h"
#include "common/files.h"
#include "runtime/log.h"

#include <algorithm>
#include <bitset>

namespace pvx::ui {
namespace {

constexpr std::size_t record_size = 256;
constexpr std::size_t max_file_size = (max_phonebook_entries + 1) * record_size;
constexpr std::string_view magic{"PHNBOOK\0", 8};
constexpr mode_t file_mode = 0600;

struct text_field {
    std::string phbook_record::*stored;
    std::optional<std::string_view> phbook_fields::*given;
    std::size_t width;
};

// In the order of the file.
constexpr text_field text_fields[] = {
    {&phbook_record::name, &phbook_fields::name, 32},
    {&phbook_record::number, &phbook_fields::number, 32},
    {&phbook_record::number2, &phbook_fields::number2, 32},
    {&phbook_record::number3, &phbook_fields::number3, 32},
    {&phbook_record::memo, &phbook_fields::memo, 120},
};

/// The file in memory. Records that are not changed keep their bytes.
struct book {
    std::uint16_t phone_len = 0;
    std::uint16_t first_used = 0;
    std::uint16_t first_no_use = 0;
    bytes image;
};

std::optional<book> decode_book(byte_view image)
{
    byte_reader in(image);
    if (image.size() < record_size || as_text(in.take(magic.size())) != magic)
        return std::nullopt;
    book content{in.le16(), in.le16(), in.le16(), to_bytes(image)};
    if (content.first_used > max_phonebook_entries)
        return std::nullopt;
    return content;
}

std::optional<book> load_book(std::string_view path)
{
    const auto image = read_file(path, max_file_size);
    if (!image) {
        logsyserr();
        return std::nullopt;
    }
    return decode_book(as_bytes(*image));
}

bool save_book(std::string_view path, book& content)
{
    byte_writer header;
    header.text(magic).le16(content.phone_len).le16(content.first_used).le16(content.first_no_use);
    std::ranges::copy(header.view(), content.image.begin());
    if (replace_file(path, content.image, file_mode))
        return true;
    logsyserr();
    return false;
}

/// Nothing for the header and for records beyond the end of the file.
std::optional<phbook_record> read_entry(const book& content, int index)
{
    if (index < 1 || index >= static_cast<int>(content.image.size() / record_size))
        return std::nullopt;

    byte_reader in(byte_view(content.image).subspan(index * record_size, record_size));
    phbook_record entry;
    entry.used = in.u8() != 0;
    in.skip(3 + 2); // the place in the file counts, whatever index the record claims
    entry.index = static_cast<std::uint16_t>(index);
    entry.next = in.le16();
    for (const text_field& field : text_fields)
        entry.*field.stored = in.padded_text(field.width);
    return entry;
}

void write_entry(book& content, const phbook_record& entry)
{
    byte_writer out;
    out.u8(entry.used).fill(3).le16(entry.index).le16(entry.next);
    for (const text_field& field : text_fields) {
        const std::string& text = entry.*field.stored; // may fill the field without a NUL
        out.text(text).fill(field.width - text.size());
    }
    std::ranges::copy(out.view(), content.image.begin() + entry.index * record_size);
}

/// Walks the used chain, and ends where a damaged one loops or runs into the free entries.
std::optional<phbook_record> find_entry(const book& content,
                                        const std::function<bool(const phbook_record&)>& match)
{
    std::bitset<max_phonebook_entries + 1> seen;
    auto entry = read_entry(content, content.first_used);
    while (entry && entry->used && !seen[entry->index]) {
        if (match(*entry))
            return entry;
        seen[entry->index] = true;
        entry = read_entry(content, entry->next);
    }
    return std::nullopt;
}

bool is_within_limit(int index)
{
    if (index >= 0 && index <= max_phonebook_entries)
        return true;
    logfail();
    return false;
}

bool phbook_check_fields(const phbook_fields& fields)
{
    return std::ranges::all_of(text_fields, [&](const text_field& field) {
        return (fields.*field.given).value_or("").size() <= field.width;
    });
}

void set_fields(phbook_record& entry, const phbook_fields& fields)
{
    for (const text_field& field : text_fields) {
        if (const auto& text = fields.*field.given)
            entry.*field.stored = *text;
    }
}

/// Loads the book, lets `change` work on it and on one of its used entries, and saves it.
bool change_entry(std::string_view path, int index,
                  const std::function<bool(book&, phbook_record&)>& change)
{
    auto content = is_within_limit(index) ? load_book(path) : std::nullopt;
    auto entry = content ? read_entry(*content, index) : std::nullopt;
    if (!entry || !entry->used || !change(*content, *entry))
        return false;
    write_entry(*content, *entry);
    return save_book(path, *content);
}

bool unlink_entry(book& content, const phbook_record& entry)
{
    if (content.first_used == entry.index) {
        content.first_used = entry.next;
        return true;
    }
    const auto match_record_no = [&](const phbook_record& other) {
        return other.next == entry.index;
    };
    auto previous = find_entry(content, match_record_no);
    if (!previous)
        return false;
    previous->next = entry.next;
    write_entry(content, *previous);
    return true;
}

void print_counts(const book& content)
{
    print("first_no_use:%d, phone_len:%d\n", content.first_no_use, content.phone_len);
}

/// Clears the way for a new book. A file that merely cannot be read is not touched.
bool set_aside(std::string_view path, const std::optional<std::string>& image)
{
    if (!image)
        return errno == ENOENT && make_parent_folders(path);
    return image->empty() || rename_file(path, std::string(path) + ".damaged");
}

} // namespace

bool init_phonebook(std::string_view path, int count)
{
    if (!is_within_limit(count))
        return false;
    const auto image = read_file(path, record_size);
    if (image && decode_book(as_bytes(*image)))
        return true;
    if (!set_aside(path, image)) {
        logsyserr();
        return false;
    }

    book content{.first_no_use = count > 0, .image = bytes((count + 1) * record_size)};
    for (int index = 1; index <= count; ++index) {
        write_entry(content, {.index = static_cast<std::uint16_t>(index),
                              .next = static_cast<std::uint16_t>(index < count ? index + 1 : 0)});
    }
    return save_book(path, content);
}

std::optional<phbook_record> get_item(std::string_view path, int index)
{
    const auto content = is_within_limit(index) ? load_book(path) : std::nullopt;
    return content ? read_entry(*content, index) : std::nullopt;
}

std::optional<phbook_record> enum_phonebook(std::string_view path,
                                            const std::function<bool(const phbook_record&)>& match)
{
    const auto content = load_book(path);
    return content ? find_entry(*content, match) : std::nullopt;
}

bool find_by_number(const phbook_record& entry, std::string_view number)
{
    return entry.number == number;
}

bool find_by_name(const phbook_record& entry, std::string_view beginning)
{
    return entry.name.starts_with(beginning);
}

bool find_by_no(const phbook_record& entry, int index)
{
    return entry.index == index;
}

std::optional<phbook_record> find_by_index(std::string_view path, int position)
{
    int reached = 0;
    return enum_phonebook(path, [&](const phbook_record&) { return ++reached == position; });
}

std::optional<std::string> get_name_by_num(std::string_view number)
{
    const auto entry = enum_phonebook(
        phonebook_path, [&](const phbook_record& other) { return find_by_number(other, number); });
    return entry ? std::optional(entry->name) : std::nullopt;
}

std::optional<std::string> get_number_by_index(int position)
{
    const auto entry = find_by_index(phonebook_path, position);
    if (!entry) {
        logfail();
        return std::nullopt;
    }
    dlog("phone number:%s index=%d", entry->number, position);
    return entry->number;
}

bool add_item(std::string_view path, const phbook_fields& fields)
{
    auto content = fields.number && phbook_check_fields(fields) ? load_book(path) : std::nullopt;
    if (!content)
        return false;
    print("record_len:%d, bkhdr_len:%d\n", record_size, record_size);
    const auto free_entry = read_entry(*content, content->first_no_use);
    if (!free_entry || free_entry->used)
        return false;
    print_counts(*content);
    print("first_used:%d \n", content->first_used);

    phbook_record entry{true, free_entry->index, content->first_used, std::string(*fields.number)};
    set_fields(entry, fields);
    write_entry(*content, entry);
    content->first_no_use = free_entry->next;
    content->first_used = entry.index;
    ++content->phone_len;
    print_counts(*content);
    return save_book(path, *content);
}

bool edit_item(std::string_view path, int index, const phbook_fields& fields)
{
    return phbook_check_fields(fields) &&
           change_entry(path, index, [&](book&, phbook_record& entry) {
               set_fields(entry, fields);
               return true;
           });
}

bool delete_by_no(std::string_view path, int index)
{
    return change_entry(path, index, [](book& content, phbook_record& entry) {
        if (!unlink_entry(content, entry))
            return false;
        entry = {.index = entry.index, .next = content.first_no_use};
        content.first_no_use = entry.index;
        if (content.phone_len > 0)
            --content.phone_len;
        return true;
    });
}

} // namespace pvx::ui
