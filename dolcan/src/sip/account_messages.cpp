#include "sip/account_messages.h"

#include "kernel/log.h"
#include "model/phone.h"
#include "sip/account_builders.h"
#include "sip/transactions.h"

namespace pvx::dolcan {
namespace {

constexpr std::size_t max_message_id = 35;

struct sender {
    alias* account = nullptr;
    contact* number = nullptr; // null for the account's first
};

/// Uses up the mark at the head of the destination.
sender choose_sender(const group& grp, std::string_view& destination)
{
    if (destination.size() < 2 || !destination.starts_with('#'))
        return {get_registered_alias(grp)};

    const int choice = destination[1] - '0';
    destination.remove_prefix(2);
    if (settings.gi_mul_svr)
        return {group_get_alias_by_id(grp, choice + 1)};
    if (alias* first = klist_first(grp.alias_list); first && settings.gi_mul_num)
        return {first, alias_get_contact_by_id(*first, choice - 1)};
    return {get_registered_alias(grp)};
}

bool send(line& ln, message_ptr request)
{
    if (!request) {
        log_info("build message message error!");
        return false;
    }
    return phone_send_request(phone_of(ln), std::move(request)) != nullptr;
}

} // namespace

bool alias_message(line& ln, std::string_view text)
{
    auto [destination, message, complete] = split_once(text, '\n');
    const sender from = choose_sender(group_of(ln), destination);
    return complete && from.account &&
           send(ln, build_message_msg(*from.account, from.number, trim(destination), message));
}

bool alias_notify(line& ln, std::string_view text)
{
    auto [destination, rest, complete] = split_once(text, ' ');
    const sender from = choose_sender(group_of(ln), destination);

    // An id that was cut would name another message, or none.
    const std::string id = blank_controls(trim(rest));
    if (!complete || !from.account || id.size() > max_message_id)
        return false;
    return send(ln, build_notify_msg2(*from.account, from.number, destination, "message-status",
                                      "application/simple-message-status",
                                      format("Messages-Read: yes\r\nMessage-ID: %s", id)));
}

} // namespace pvx::dolcan
