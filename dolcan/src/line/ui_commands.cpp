#include "line/ui_commands.h"

#include "sip/account_messages.h"

namespace pvx::dolcan {
namespace {

using enum line_event;

/// The text behind the character that follows a command's name.
std::string_view argument(std::string_view rest)
{
    return rest.substr(rest.empty() ? 0 : 1);
}

/// The same without the blank that the closing newline has become.
std::string value(std::string_view rest)
{
    const std::string_view text = argument(rest);
    return std::string(text.substr(0, text.size() - (text.empty() ? 0 : 1)));
}

template <line_event Event>
void raise(line& ln, std::string_view)
{
    line_raise(ln, Event);
}

/// A digit from 1 to 4 behind the command chooses among the held calls.
template <line_event Event>
void choose_and_raise(line& ln, std::string_view rest)
{
    const int digit = to_int(rest.substr(0, 1));
    ln.pending_index = digit <= 4 ? digit : 0;
    line_raise(ln, Event);
}

void ignore(line&, std::string_view) {}

void process_fax_tone(line& ln, std::string_view)
{
    if (ln.t38)
        line_raise(ln, lue_t38);
}

void process_dispatch(line& ln, std::string_view rest)
{
    constexpr line_event choices[] = {dispatching_keep_hold, dispatching_keep_reject,
                                      dispatching_keep_wait, dispatching_drop_answer,
                                      dispatching_hold_answer};
    const int choice = to_int(argument(rest));
    if (settings.gi_dispatch && choice >= 1 && choice <= std::ssize(choices))
        line_raise(ln, choices[choice - 1]);
}

void process_message(line& ln, std::string_view rest)
{
    alias_message(ln, argument(rest));
}

void process_read_receipt(line& ln, std::string_view rest)
{
    alias_notify(ln, argument(rest));
}

void process_remote_party_id(line& ln, std::string_view rest)
{
    ln.rpid = value(rest);
    if (ln.rpid->empty())
        ln.rpid.reset();
}

void process_calling_number(line&, std::string_view rest)
{
    settings.gs_dial_digits = value(rest);
}

struct ui_command {
    std::string_view name; // whatever begins with it is this command
    void (*action)(line& ln, std::string_view rest);
};

constexpr ui_command ui_commands[] = {
    {"hd", raise<lue_hook_on>},
    {"hu", raise<lue_hook_off>},
    {"hf", choose_and_raise<lue_hook_flash>},
    {"ssack", ignore},
    {":hold", raise<lue_hold>},
    {":transfer", raise<lue_transfer>},
    {":conf", raise<lue_local_conf>},
    {":logout", raise<lue_logout>},
    {":login", raise<lue_login>},
    {":btransfer", raise<lue_blind_transfer>},
    {":retrieve", choose_and_raise<lue_retrieve>},
    {"ced", process_fax_tone},
    {"DISPATCH", process_dispatch},
    {"MSG", process_message},
    {"NTF", process_read_receipt},
    {"DND", raise<lue_dnd>},
    {"RPID", process_remote_party_id},
    {"HWF", raise<hw_fail>},
    {"HW", raise<hw_ok>},
    {"mdebug", ignore},
    {"PNUM", process_calling_number},
};

} // namespace

void line_process_command(line& ln, std::string_view message)
{
    // Only a text message has lines; anywhere else a line end could start a new SIP header.
    const std::string_view received = split_once(message, '\0').before;
    std::string text =
        received.starts_with("MSG") ? std::string(received) : blank_controls(received);

    for (const ui_command& command : ui_commands) {
        if (text.starts_with(command.name))
            return command.action(ln, std::string_view(text).substr(command.name.size()));
    }
    if (!text.empty()) {
        ln.input = std::move(text);
        line_raise(ln, lue_input);
    }
}

} // namespace pvx::dolcan
