#include "model/call.h"

#include "model/line.h"
#include "model/ui_messages.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

constexpr std::size_t max_user_name = 127;
constexpr std::size_t max_display_name = 255;

// pvxui drops a line of 255 characters, and a call that it has not heard of cannot be answered.
constexpr std::size_t max_display_name_for_pvxui = 95;

call_id next_call_id()
{
    static std::uint64_t count = 0;
    return call_id{++count};
}

const osip_from_t* remote_party(const call& c)
{
    return c.dialog ? c.dialog->remote_uri : nullptr;
}

} // namespace

call::call(line& owner) : obj_header("call", &owner), id(next_call_id()) {}

call::~call()
{
    call_set_account(*this, nullptr, nullptr);
    line_let_go(*this);
}

void call_set_account(call& c, alias* account, contact* number)
{
    if (c.contact)
        --c.contact->i_call;
    c.alias = account;
    c.contact = number;
    if (c.contact)
        ++c.contact->i_call;
}

bool call_matches_request(const call& c, osip_message_t& request)
{
    if (!c.dialog || osip_dialog_match_as_uas(c.dialog.get(), &request) != 0)
        return false;
    const std::string_view to_tag = tag_of(request.to); // the library does not look at it
    return to_tag.empty() || to_tag == text_of(c.dialog->local_tag);
}

bool call_matches_response(const call& c, osip_message_t& response)
{
    return c.dialog && osip_dialog_match_as_uac(c.dialog.get(), &response) == 0;
}

bool call_matches_replaces(const call& c, std::string_view replaces)
{
    const text_halves value = split_once(replaces, ';');
    if (!c.dialog || trim(value.before) != text_of(c.dialog->call_id))
        return false;

    const auto names_tag = [&](std::string_view name, const char* tag) {
        return std::ranges::any_of(words(value.after, ";"), [&](std::string_view param) {
            const text_halves pair = split_once(param, '=');
            return tag && iequals(trim(pair.before), name) && trim(pair.after) == tag;
        });
    };
    return names_tag("to-tag", c.dialog->local_tag) && names_tag("from-tag", c.dialog->remote_tag);
}

std::string call_get_user_name(const call& c)
{
    return blank_controls(user_of(remote_party(c)).substr(0, max_user_name));
}

std::string call_get_display_name(const call& c)
{
    const osip_from_t* party = remote_party(c);
    std::string_view name = party ? text_of(party->displayname) : "";
    if (const text_halves quoted = split_once(name, '"'); quoted.found)
        name = split_once(quoted.after, '"').before;
    const bool for_pvxui = ui_speaks(ui_dialect::standard);
    return blank_controls(
        name.substr(0, for_pvxui ? max_display_name_for_pvxui : max_display_name));
}

} // namespace pvx::dolcan
