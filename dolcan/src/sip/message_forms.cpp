#include "sip/message_forms.h"

#include "common/random.h"
#include "common/syscfg.h"
#include "kernel/log.h"
#include "model/phone.h"
#include "model/settings.h"
#include "sip/request_admission.h"

#include <array>

namespace pvx::dolcan {
namespace {

constexpr std::size_t max_call_id_host = 63;
constexpr int max_zone_hours = 24;

void set_content_length(osip_message_t& message, std::size_t length)
{
    osip_content_length_free(std::exchange(message.content_length, nullptr));
    osip_message_set_content_length(&message, std::to_string(length).c_str());
}

bool add_via(osip_message_t& request, const phone& ph, via_form form)
{
    const std::string via = format("SIP/2.0/UDP %s%s;branch=%s", blank_controls(ph.public_addr),
                                   form == via_form::with_rport ? ";rport" : "", new_branch());
    return osip_message_set_via(&request, via.c_str()) == 0;
}

} // namespace

std::string osip_call_id_new_random()
{
    return std::to_string(random_u32());
}

std::string new_branch()
{
    return "z9hG4bK" + osip_call_id_new_random();
}

int get_timezone()
{
    const std::string zone = syscfg_text("TZ");
    const std::string_view offset = std::string_view(zone).substr(zone.starts_with("GMT") ? 3 : 0);
    if (!offset.starts_with('+') && !offset.starts_with('-'))
        return 0;
    const int hours = to_int(offset.substr(1));
    if (hours < -max_zone_hours || hours > max_zone_hours)
        return 0;
    return offset.starts_with('-') ? -hours : hours;
}

std::string sip_date(std::time_t time)
{
    constexpr std::array days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    constexpr std::array months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&time, &utc);
    return format("%s,  %02d  %s  %d  %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string_view get_client_ip(std::string_view address)
{
    return split_once(address, ':').before.substr(0, max_call_id_host);
}

std::string call_id_set_host(std::string_view number, const phone& ph)
{
    return format("%s@%s", number, get_client_ip(ph.public_addr));
}

std::string quoted_string(std::string_view text)
{
    std::string result = "\"";
    for (char c : blank_controls(text)) {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + '"';
}

uri_ptr make_uri(std::string_view user, std::string_view host)
{
    uri_ptr uri;
    osip_uri_init(out(uri));
    const std::string text = format("sip:%s", trim(blank_controls(host)));
    if (osip_uri_parse(uri.get(), text.c_str()) != 0 || !uri->host)
        return nullptr;
    if (!user.empty())
        osip_assign(uri->username, user); // the library escapes it when writing
    return uri;
}

address_ptr make_address(std::string_view user, std::string_view host,
                         std::string_view display_name)
{
    uri_ptr uri = make_uri(user, host);
    if (!uri)
        return nullptr;
    address_ptr address;
    osip_from_init(out(address));
    address->url = uri.release();
    if (!display_name.empty())
        address->displayname = osip_text(quoted_string(display_name));
    return address;
}

void add_param(osip_list_t& params, std::string_view name, std::string_view value)
{
    osip_uri_param_add(&params, osip_text(name), osip_text(blank_controls(value)));
}

void set_param(osip_list_t& params, std::string_view name, std::string_view value)
{
    for (auto& param : osip_items<osip_generic_param_t>(params)) {
        if (iequals(text_of(param.gname), name)) {
            osip_assign(param.gvalue, blank_controls(value));
            return;
        }
    }
    add_param(params, name, value);
}

void set_tag(osip_from_t& address, std::string_view tag)
{
    set_param(address.gen_params, "tag", tag);
}

void add_header(osip_message_t& message, std::string_view name, std::string_view value)
{
    osip_message_set_header(&message, std::string(name).c_str(), blank_controls(value).c_str());
}

void set_allow(osip_message_t& message)
{
    add_header(message, "Allow", served_methods);
}

void set_accept(osip_message_t& message)
{
    add_header(message, "Accept", accepted_bodies);
    add_header(message, "Accept-Encoding", accepted_encodings);
}

void set_supported(osip_message_t& message)
{
    add_header(message, "Supported", supported_extensions);
}

void set_body(osip_message_t& message, std::string_view content_type, std::string_view body)
{
    osip_content_type_free(std::exchange(message.content_type, nullptr));
    osip_message_set_content_type(&message, std::string(content_type).c_str());
    if (!body.empty())
        osip_message_set_body2(message, as_bytes(body));
    set_content_length(message, body.size());
}

void vias_copy(const osip_message_t& from, osip_message_t& to)
{
    for (const auto& via : osip_items<osip_via_t>(from.vias))
        append_copy(to.vias, via, osip_via_clone);
}

void record_routes_copy(const osip_message_t& from, osip_message_t& to)
{
    for (const auto& route : osip_items<osip_record_route_t>(from.record_routes))
        append_copy(to.record_routes, route, osip_from_clone);
}

osip_contact_t* set_contact_by_user(osip_message_t& message, const phone& ph, std::string_view user)
{
    osip_contact_t* address = make_address(user, ph.public_addr).release();
    if (address)
        osip_list_add(&message.contacts, address, -1);
    return address;
}

bool set_contact_by_alias(osip_message_t& message, alias& account)
{
    const osip_contact_t* address =
        set_contact_by_user(message, phone_of(account), account.cur_contact->s_digits);
    if (address)
        log_info("contact=%s", address_to_string(*address));
    return address != nullptr;
}

bool set_contact(osip_message_t& message, group& grp)
{
    alias* account = klist_first(grp.alias_list);
    return account && set_contact_by_alias(message, *account);
}

void set_user_agent(osip_message_t& message, const phone& ph)
{
    add_header(message, "User-Agent", ph.user_agent.empty() ? "KVT SIP" : ph.user_agent);
}

void set_mac(osip_message_t& message)
{
    if (!settings.gi_fast_crypt)
        return;
    if (const auto hardware_address = getsyscfg("MAC0%-"))
        add_header(message, "MAC", *hardware_address);
}

message_ptr request_create(const phone& ph, request_head head, via_form via)
{
    message_ptr request = message_create();
    const std::string call_id = blank_controls(head.call_id);
    const std::string cseq = format("%d %s", head.cseq, head.method);
    if (!head.uri || !head.to || !head.from ||
        osip_message_set_call_id(request.get(), call_id.c_str()) != 0 ||
        osip_message_set_cseq(request.get(), cseq.c_str()) != 0 ||
        (via != via_form::none && !add_via(*request, ph, via))) {
        log_info("sip message init error!");
        return nullptr;
    }
    request->sip_method = osip_text(head.method);
    request->sip_version = osip_text("SIP/2.0");
    request->req_uri = head.uri.release();
    request->to = head.to.release();
    request->from = head.from.release();
    add_header(*request, "Max-Forwards", std::to_string(ph.max_forwards));
    set_user_agent(*request, ph);
    set_content_length(*request, 0);
    return request;
}

} // namespace pvx::dolcan
