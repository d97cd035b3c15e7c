#include "phone/records.h"

#include "common/files.h"
#include "common/syscfg.h"
#include "common/text.h"
#include "phone/input_limits.h"
#include "runtime/log.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr std::size_t max_level_text = 15;
constexpr std::size_t max_memdial_line = 79;
constexpr std::size_t max_memdial_file = 65536;

constexpr auto phonebook_export = "/tmp/phonebook";
constexpr auto memdial_export = "/tmp/record";

void run_record_tool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "registry");
    if (!run_program("/sbin/registry", std::move(arguments)))
        logsyserr();
}

std::string caller_part(std::string_view text)
{
    std::string part(text);
    std::erase(part, ')');
    return bounded(part, max_number_length);
}

} // namespace

std::string get_memorydial_record(std::string_view key)
{
    return bounded(syscfg_text(key), max_level_text);
}

void write_memorydial_record(std::string_view key, std::string_view value)
{
    if (!setsyscfg(key, value))
        logsyserr();
}

void save_volume_and_gray(int speaker, int handset, int ring, int gray)
{
    write_memorydial_record("speaker", std::to_string(speaker));
    write_memorydial_record("handset", std::to_string(handset));
    write_memorydial_record("ring", std::to_string(ring));
    write_memorydial_record("gray", std::to_string(gray));
    if (!syscfg_save())
        logsyserr();
}

call_info get_callinfo(std::string_view text)
{
    const text_halves halves = split_once(text, ',');
    call_info info{caller_part(halves.before), caller_part(halves.after)};
    if (info.num.empty())
        info.name = "UNKNOWN";
    else if (info.name.empty())
        info.name = "GUEST";
    return info;
}

void get_phone_record()
{
    if (!file_status(phonebook_export))
        run_record_tool({"-f", "-r", "phonebook", phonebook_export});
}

void write_phone_record()
{
    run_record_tool({"-f", "-w", "phonebook", phonebook_export});
}

void write_call_record(call_record_counters& counters, call_record_type type)
{
    const bool outgoing = type == call_record_type::outgoing;
    int& counter = outgoing ? counters.outgoing : counters.incoming;
    const std::string list = outgoing ? "call_out" : "call_in";
    if (counter == 1)
        run_record_tool({"-f", "-w", list, "/tmp/" + list});
    counter = (counter + 1) % 3;
}

std::optional<std::string> get_memdial_number(std::string_view key)
{
    if (!file_status(memdial_export))
        run_record_tool({"fastdial", memdial_export});
    const auto list = read_file(memdial_export, max_memdial_file);
    if (!list) {
        logsyserr();
        return std::nullopt;
    }

    constexpr std::string_view separators = " \t=";
    for (std::string_view line : split(*list, '\n')) {
        line = trim(split_once(line.substr(0, max_memdial_line), '#').before);
        const auto name_end = std::min(line.find_first_of(separators), line.size());
        const auto value_start =
            std::min(line.find_first_not_of(separators, name_end), line.size());
        if (!line.empty() && line.substr(0, name_end) == key)
            return std::string(line.substr(value_start));
    }
    return "";
}

} // namespace pvx::ui
