#include "phone/link/call_record.h"

#include "browser/http/form.h"
#include "common/console.h"
#include "phone/input_limits.h"
#include "phone/phone_book.h"
#include "phone/web_post.h"

namespace pvx::ui {
namespace {

constexpr std::string_view call_list_path = "/pvxui/calllist_add.xml";
constexpr std::string_view unknown_number = "<<unknown>>";
constexpr std::size_t max_form_length = 127;

void skip(std::string_view& text, std::size_t count)
{
    text.remove_prefix(std::min(count, text.size()));
}

/// Empty, with nothing taken, when no blank follows.
std::string_view take_word(std::string_view& text)
{
    const auto [word, rest, found] = split_once(text, ' ');
    if (!found)
        return {};
    text = rest;
    return word;
}

/// Within the quotes, a quote followed by '/' stands for a quote.
std::string take_quoted(std::string_view& text)
{
    if (const text_halves opening = split_once(text, '"'); opening.found)
        text = opening.after;

    std::string name;
    for (;;) {
        const text_halves quote = split_once(text, '"');
        name += quote.before;
        text = quote.after;
        const bool goes_on = text.starts_with('/');
        skip(text, 1);
        if (!goes_on)
            return name;
        name += '"';
    }
}

std::string encode(const call_record& record)
{
    return format("number=%s&name=%s&time=%d&duration=%d&type=%s", form_encode(record.number),
                  form_encode(record.name), record.time, record.duration, record.type);
}

/// Never leaves half of a UTF-8 character.
void drop_last_character(std::string& text)
{
    const auto continues_character = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    while (text.size() > 1 && continues_character(text.back()))
        text.pop_back();
    text.pop_back();
}

} // namespace

bool parse_cdr(pvxui& ui, std::string_view text)
{
    const bool incoming = text.starts_with('I');
    skip(text, 2);

    call_record record;
    record.number = bounded(take_word(text), max_number_length);
    record.name = bounded(take_quoted(text), max_number_length);
    const std::string_view start = take_word(text);
    const std::string_view length = start.empty() ? "" : text;
    record.time = to_unsigned(start);
    record.duration = to_unsigned(length);

    if (const auto name = get_name_by_num(record.number); name && !name->empty())
        record.name = *name;
    print("dir:%d name:[%s] num:[%s] start_time[%s] duration[%s]\n", incoming, record.name,
          record.number, start, length);
    if (record.number == unknown_number)
        record.number.clear();

    const bool missed = incoming && record.time == 0 && record.duration == 0;
    record.type = missed ? "missed_call" : incoming ? "call_in" : "call_out";
    if (record.time == 0 && (missed || !incoming))
        record.time = time_of_day();
    if (missed)
        ++ui.status.missed_calls;
    return post_call(call_list_path, std::move(record));
}

bool post_call(std::string_view path, call_record record)
{
    for (std::string* field : {&record.name, &record.number}) {
        while (!field->empty() && encode(record).size() > max_form_length)
            drop_last_character(*field);
    }
    return post_form(path, encode(record)).has_value();
}

} // namespace pvx::ui
