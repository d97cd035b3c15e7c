#include "phone/link/send.h"

#include "common/files.h"
#include "common/syscfg.h"
#include "phone/input_limits.h"
#include "phone/settings.h"
#include "runtime/log.h"

#include <algorithm>
#include <sys/un.h>

namespace pvx::ui {
namespace {

constexpr int max_send_retries = 5;
constexpr milliseconds send_retry_pause = 2ms; // for call control to empty its queue
constexpr std::size_t max_dial_string_length = 255;
constexpr std::string_view country_code = "86";

constexpr std::string_view command_words[] = {"hd",   "hu",       "hf",     "ssack", ":",
                                              "ced",  "DISPATCH", "MSG",    "NTF",   "DND",
                                              "RPID", "HW",       "mdebug", "PNUM"};

bool reads_as_command(std::string_view number)
{
    return std::ranges::any_of(command_words,
                               [&](std::string_view word) { return number.starts_with(word); });
}

/// A national or international number as the gateway wants it: from the country code on.
std::string prefix_conver(std::string_view number)
{
    if (number.starts_with("00"))
        return std::string(number.substr(2));
    if (number.starts_with('0'))
        return format("%s%s", country_code, number.substr(1));
    return std::string(number);
}

bool is_address_separator(char c)
{
    return c == '.' || c == '*';
}

bool is_ipaddr(std::string_view text)
{
    return std::ranges::count_if(text, is_address_separator) == 3;
}

std::string conver_ipaddr(std::string_view text)
{
    std::string address(text);
    std::ranges::replace_if(address, is_address_separator, '.');
    return address;
}

std::string dial_string(const call_options& options, std::string_view number)
{
    if (options.endpoint_mode == dialling_mode::default_voice_gw)
        return syscfg_text("ACCESS_KEY") + prefix_conver(number);
    if (options.endpoint_mode == dialling_mode::lan_phone)
        return is_ipaddr(number) ? conver_ipaddr(number)
                                 : options.lan_phone_subnet + std::string(number);
    return std::string(number);
}

/// Uses up the choice that was made for this one call.
bool take_hide_caller_id(call_options& options)
{
    if (!is_sip_endpoint())
        return false;
    const cid_choice choice = std::exchange(options.next_cid, cid_choice::none);
    return choice == cid_choice::none ? options.hide_all_cid : choice == cid_choice::hide;
}

std::string name_of(const socket_address& address)
{
    if (const auto endpoint = address.ipv4())
        return to_string(*endpoint);
    if (address.empty())
        return {};
    const std::string_view path(reinterpret_cast<const sockaddr_un*>(address.get())->sun_path,
                                address.size() - sizeof(sa_family_t));
    return std::string(split_once(path, '\0').before);
}

} // namespace

bool pvxctrl_write(pvxui& ui, std::string_view text)
{
    dlog("send to pvx: %s", split_once(text, '\0').before);
    const std::string line = std::string(text) + '\n';
    for (int retries = 0; send_to(ui.link.reply_sock, as_bytes(line), ui.link.reply_addr) < 0;) {
        if (errno != EAGAIN || ++retries > max_send_retries) {
            log_link_error(ui, ui.link.reply_sock);
            return false;
        }
        sleep_for(send_retry_pause);
    }
    return true;
}

bool pvxctrl_write_dial_digit(pvxui& ui, std::string_view number)
{
    std::string text = bounded(dial_string(ui.options, number), max_dial_string_length);

    // Callers choose the numbers in the call lists, and must not choose a command with one. This is
    // the place to look, since the dial plan and the mode may have taken leading digits off.
    if (reads_as_command(text)) {
        dlog("\"%s\" cannot be dialled", text);
        return false;
    }
    if (take_hide_caller_id(ui.options))
        text.insert(0, "_");
    else if (ui.options.endpoint_mode == dialling_mode::as_typed)
        text += '\0';
    return pvxctrl_write(ui, text);
}

void hand_up(pvxui& ui)
{
    pvxctrl_write(ui, "hu");
}

bool fifo_write(std::string_view path, std::string_view text)
{
    const unique_fd pipe = open_file(path, O_WRONLY | O_NONBLOCK);
    if (pipe && write_all(pipe.get(), as_bytes(format("%s\n", text))))
        return true;
    logsyserr();
    return false;
}

bool ccpctrl_write(std::string_view text)
{
    return fifo_write("/etc/ccpout", text);
}

bool pvxui_send_data(std::string_view path, std::string_view data)
{
    dlog("send(%s, %s, %d)", path, data, data.size());
    const auto address = socket_address::for_path(path);
    const unique_fd sock = open_socket(AF_UNIX, SOCK_DGRAM);
    return address && sock && send_to(sock.get(), as_bytes(data), *address) >= 0;
}

void log_link_error(const pvxui& ui, int sock, source_place place)
{
    dprint("%s(): sock %d: %m, %s\n", place.function, sock, name_of(ui.link.reply_addr));
}

} // namespace pvx::ui
