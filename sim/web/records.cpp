/*
 * Keeps each call list as lines of tab-separated text, and the phone book as a file of 256-byte
 * records that are chained by index from a header record. Adding a call rereads its list and
 * replaces the file, and the book is likewise written whole from the caller's entries. Nothing
 * locks a file between reading and writing, so changes have to come one at a time.
 */
#include "sim/web/records.h"

#include "common/files.h"
#include "common/format.h"

namespace pvx::sim {
namespace {

constexpr std::size_t max_calls = 50;

constexpr std::string_view book_path = "/var/lib/pvx/phonebook.db";
constexpr std::string_view book_magic = "PHNBOOK";
constexpr std::size_t book_capacity = 200;
constexpr std::size_t record_size = 256;
constexpr std::size_t field_size = 32;

std::string list_path(std::string_view list)
{
    return format("/var/lib/pvx/%s.list", list);
}

// A tab or line feed left in a number or name would add a field or end the line early, and
// read_call_list keeps only lines of exactly four fields.
std::string line_of(const call_record& call)
{
    return format("%d\t%d\t%s\t%s\n", call.start, call.duration_s, blank_controls(call.number),
                  blank_controls(call.name));
}

/// A text may fill its field, and then has no NUL.
void write_field(byte_writer& out, std::string_view text)
{
    text = text.substr(0, field_size);
    out.text(text).fill(field_size - text.size());
}

std::uint16_t index_or_none(std::size_t index, std::size_t last)
{
    return static_cast<std::uint16_t>(index <= last ? index : 0);
}

} // namespace

std::vector<call_record> read_call_list(std::string_view list)
{
    std::vector<call_record> calls;
    const std::string text = read_file(list_path(list)).value_or("");
    for (const std::string_view line : words(text, "\n"))
        if (const auto fields = split(line, '\t'); fields.size() == 4)
            calls.push_back({std::string(fields[2]), std::string(fields[3]), to_unsigned(fields[0]),
                             to_int(fields[1])});
    return calls;
}

bool add_to_call_list(std::string_view list, const call_record& call)
{
    std::vector<call_record> older = read_call_list(list);
    // With 50 calls stored the last one goes, and the new call with the other 49 makes 50 again.
    older.resize(std::min(older.size(), max_calls - 1));
    std::string text = line_of(call);
    for (const call_record& each : older)
        text += line_of(each);
    return make_parent_folders(list_path(list)) &&
           replace_file(list_path(list), as_bytes(text), 0600, durability::survives_crash);
}

std::vector<book_entry> read_phone_book()
{
    const std::string file = read_file(book_path).value_or("");
    byte_reader header(as_bytes(file));
    if (header.padded_text(8) != book_magic)
        return {};
    header.skip(2); // the count

    std::vector<book_entry> entries;
    // Index 0 ends the chain, and the capacity stops one that runs in a circle.
    for (std::size_t next = header.le16(); next != 0 && entries.size() < book_capacity;) {
        byte_reader in(as_bytes(file));
        // Record 3 starts at byte 768, and 6 more bytes pass its flag and its own index, to the
        // next index at 774.
        in.skip(next * record_size + 6);
        next = in.le16();
        // The braces make the three reads happen from left to right, as the fields lie in the
        // record.
        book_entry entry{std::string(in.padded_text(field_size)),
                         std::string(in.padded_text(field_size)),
                         std::string(as_text(in.take(record_size - 8 - 2 * field_size)))};
        if (in.ok())
            entries.push_back(std::move(entry));
    }
    return entries;
}

// The used records come first, and each chain runs through its records in their order.
bool write_phone_book(const std::vector<book_entry>& entries)
{
    const std::size_t used = entries.size();
    if (used > book_capacity)
        return false;
    byte_writer out;
    out.padded_text(book_magic, 8).le16(static_cast<std::uint16_t>(used));
    // With 3 entries the used chain starts at 1 and the free one at 4. A full book has no free
    // record, so 201 becomes 0.
    out.le16(index_or_none(1, used)).le16(index_or_none(used + 1, book_capacity));
    out.fill(record_size - out.size());

    for (std::size_t index = 1; index <= book_capacity; ++index) {
        out.le32(index <= used).le16(static_cast<std::uint16_t>(index));
        out.le16(index_or_none(index + 1, index <= used ? used : book_capacity));
        if (index <= used) {
            const book_entry& entry = entries[index - 1];
            write_field(out, entry.name);
            write_field(out, entry.number);
            out.text(entry.further_fields);
        }
        // Record 1 ends at byte 512. The further_fields may hold at most 184 bytes, or this
        // difference would wrap around.
        out.fill((index + 1) * record_size - out.size());
    }
    return make_parent_folders(book_path) && replace_file(book_path, out.view(), 0600);
}

} // namespace pvx::sim
