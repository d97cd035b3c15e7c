/*
 * Turns session descriptions from text into libosip2's structure and back, and reads or fills its
 * fields in between. Text goes through the screening limit before the library sees it, also when a
 * description is cloned. Strings and attributes handed to the library's lists belong to the
 * description from then on. The payload and rtpmap readers return views into those strings, so
 * their results must not outlive the description or a change to it.
 */
#include "sipstack/sdp.h"

#include "sipstack/message.h"
#include "sipstack/screening.h"

namespace pvx::dolcan {
namespace {

constexpr int session_level = -1;
constexpr int list_end = -1;

} // namespace

sdp_ptr sdp_create()
{
    sip_library_init();
    sdp_ptr sdp;
    sdp_message_init(out(sdp));
    return sdp;
}

sdp_ptr sdp_clone(sdp_message_t& sdp)
{
    // The copy goes through text, so it is null when a mandatory line is missing or the text does
    // not parse.
    const auto text = sdp_to_string(sdp);
    return text ? sdp_parse(*text) : nullptr;
}

// The text is cut at its first NUL because the library reads a C string, and a line end added
// behind a NUL would be lost on it.
sdp_ptr sdp_parse(std::string_view text)
{
    if (sdp_has_too_many_items(text))
        return nullptr;
    // The library needs every line ended, and some peers leave the last one open.
    const std::string lines = std::string(trim(text.substr(0, text.find('\0')))) + "\r\n";
    sdp_ptr sdp = sdp_create();
    return sdp_message_parse(sdp.get(), lines.c_str()) == 0 ? std::move(sdp) : nullptr;
}

std::optional<std::string> sdp_to_string(sdp_message_t& sdp)
{
    text_ptr text;
    if (sdp_message_to_str(&sdp, out(text)) != 0)
        return std::nullopt;
    return text.get();
}

bool sdp_media_is(const sdp_media_t& media, std::string_view type)
{
    return iequals(text_of(media.m_media), type);
}

std::vector<std::string_view> sdp_payloads(const sdp_media_t& media)
{
    std::vector<std::string_view> payloads;
    // The list holds C strings, so each item is the first character of one, and its address is the
    // string.
    for (const char& text : osip_items<char>(media.m_payloads))
        payloads.emplace_back(&text);
    return payloads;
}

std::vector<rtpmap> sdp_rtpmaps(const sdp_media_t& media)
{
    std::vector<rtpmap> maps;
    for (const sdp_attribute_t& attribute : sdp_attributes(media)) {
        if (!iequals(text_of(attribute.a_att_field), "rtpmap"))
            continue;
        // "18 G729/8000" gives payload "18" and encoding "G729/8000"; a value without a blank is
        // skipped.
        const text_halves value = split_once(trim(text_of(attribute.a_att_value)), ' ');
        if (value.found)
            maps.push_back({value.before, trim(value.after)});
    }
    return maps;
}

void sdp_set_origin(sdp_message_t& sdp, std::string_view user, std::string_view id,
                    std::string_view address, std::string_view session_name)
{
    osip_assign(sdp.v_version, "0");
    osip_assign(sdp.o_username, user);
    osip_assign(sdp.o_sess_id, id);
    osip_assign(sdp.o_sess_version, id);
    osip_assign(sdp.o_nettype, "IN");
    osip_assign(sdp.o_addrtype, "IP4");
    osip_assign(sdp.o_addr, address);
    osip_assign(sdp.s_name, session_name);
}

sdp_origin sdp_get_origin(const sdp_message_t& sdp)
{
    return {.user = std::string(text_of(sdp.o_username)),
            .id = std::string(text_of(sdp.o_sess_id)),
            .address = std::string(text_of(sdp.o_addr)),
            .version = to_unsigned(text_of(sdp.o_sess_version))};
}

// Leaves the "v=" line, the network and address types and the session name alone, so the
// description must have them already, from parsing or from the other overload.
void sdp_set_origin(sdp_message_t& sdp, const sdp_origin& origin)
{
    osip_assign(sdp.o_username, origin.user);
    osip_assign(sdp.o_sess_id, origin.id);
    osip_assign(sdp.o_sess_version, std::to_string(origin.version));
    osip_assign(sdp.o_addr, origin.address);
}

void sdp_set_connection(sdp_message_t& sdp, std::string_view address)
{
    // Owns the former line and frees it on return, after the new one has taken its place.
    const osip_handle<sdp_connection_t, sdp_connection_free> old(sdp.c_connection);
    sdp_message_c_connection_add(&sdp, session_level, osip_text("IN"), osip_text("IP4"),
                                 osip_text(address), nullptr, nullptr);
}

void sdp_add_unbounded_time(sdp_message_t& sdp)
{
    sdp_message_t_time_descr_add(&sdp, osip_text("0"), osip_text("0"));
}

sdp_media_t& sdp_add_media(sdp_message_t& sdp, std::string_view type, std::string_view port,
                           std::string_view protocol)
{
    sdp_message_m_media_add(&sdp, osip_text(type), osip_text(port), nullptr, osip_text(protocol));
    // The library appends the new media line but returns no pointer to it, so it is fetched as the
    // last: with three lines now, index 2.
    return *sdp_medias(sdp).at(osip_list_size(&sdp.m_medias) - 1);
}

void sdp_add_payload(sdp_media_t& media, std::string_view payload)
{
    osip_list_add(&media.m_payloads, osip_text(payload), list_end);
}

void sdp_add_attribute(sdp_media_t& media, std::string_view name, std::string_view value)
{
    sdp_attribute_t* attribute = nullptr;
    sdp_attribute_init(&attribute);
    attribute->a_att_field = osip_text(name);
    // Null, not an empty string, makes the library write the name without a colon.
    attribute->a_att_value = value.empty() ? nullptr : osip_text(value);
    osip_list_add(&media.a_attributes, attribute, list_end);
}

} // namespace pvx::dolcan
