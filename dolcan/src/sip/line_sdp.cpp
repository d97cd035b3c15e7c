#include "sip/line_sdp.h"

#include "gateway/codecs.h"
#include "kernel/log.h"
#include "model/phone.h"
#include "sip/call_messages.h"
#include "sip/sdp_readers.h"

namespace pvx::dolcan {
namespace {

constexpr std::string_view telephone_events = "telephone-event/8000";

bool digits_go_through_gateway()
{
    return settings.gi_outband_dtmf_type == dtmf_method::gateway_event;
}

void add_media(osip_rfc3264& codecs, int payload_type, std::string_view encoding)
{
    log_info("media:%s:%d:%s", "audio", payload_type, encoding);
    codecs.push_back({payload_type, std::string(encoding)});
}

osip_rfc3264 codec_list(std::span<const device_info> devices)
{
    osip_rfc3264 codecs;
    for (const mg_item* row : mg_map_offer(devices))
        add_media(codecs, row->payload_type, row->sdp_name);
    if (digits_go_through_gateway())
        add_media(codecs, settings.gi_dtmf_pt, telephone_events);
    mg_map_print();
    return codecs;
}

const osip_rfc3264& codecs_of(const call& c)
{
    return settings.gi_alias_codec && c.alias ? c.alias->codec_ctx : line_of(c).codec_ctx;
}

/// Where the call's gateway channel takes its voice, as the gateway said when it opened it.
std::optional<ipv4_endpoint> channel_rtp(const call& c)
{
    const channel_info* channel = mg_get_channel_info(c.session, call::channel);
    return channel ? channel->local_rtp : std::nullopt;
}

std::optional<ipv4_endpoint> local_rtp_of(const call& c)
{
    const auto rtp = channel_rtp(c);
    if (!rtp)
        log_info("cannot get channel info");
    return rtp;
}

/// Sets the lines that say who speaks, and from where.
void set_session(sdp_message_t& sdp, call& c, ipv4_address address)
{
    const std::string agent = blank_controls(phone_of(c).user_agent);
    const std::string host = to_string(address);
    sdp_set_origin(sdp, agent.empty() ? "KVT" : agent, std::to_string(time_of_day()), host,
                   agent.empty() ? "KVT Session" : agent);
    sdp_set_connection(sdp, host);
}

/// A description with one media line, which has no formats yet.
sdp_ptr create_description(call& c, std::string_view type, std::string_view protocol)
{
    const auto rtp = local_rtp_of(c);
    if (!rtp)
        return nullptr;
    sdp_ptr sdp = sdp_create();
    set_session(*sdp, c, rtp->address);
    sdp_add_unbounded_time(*sdp);
    sdp_add_media(*sdp, type, std::to_string(rtp->port), protocol);
    return sdp;
}

void propose_fast_cipher(sdp_message_t& sdp, int at = 0)
{
    if (settings.gi_fast_crypt)
        sdp_message_k_key_set(&sdp, at, osip_text(fast_cipher_key), nullptr);
}

/// The key goes on the line that answers the offered one that has it.
void sdp_set_acrypt_key(sdp_message_t& answer, const media_line& offered)
{
    if (sdp_key_type(offered) == fast_cipher_key)
        propose_fast_cipher(answer, offered.index());
}

/// Names the keys that travel as telephone events, and the call's packet time.
void filter_sdp(sdp_media_t& audio, const call& c)
{
    if (const auto events = get_sdp_payload_type(audio))
        sdp_add_attribute(audio, "fmtp", format("%d 0-15", *events));
    if (c.ptime > 0)
        sdp_add_attribute(audio, "ptime", std::to_string(c.ptime));
}

/// Replaces whatever direction the line had. Both ways need no attribute.
void sdp_set_direction(sdp_media_t& media, media_direction direction)
{
    for (int at = osip_list_size(&media.a_attributes) - 1; at >= 0; --at) {
        sdp_attribute_t* attribute = sdp_attributes(media).at(at);
        if (direction_named(text_of(attribute->a_att_field))) {
            osip_list_remove(&media.a_attributes, at);
            sdp_attribute_free(attribute);
        }
    }
    if (direction != both_ways)
        sdp_add_attribute(media, direction_attribute(direction));
}

/// The offer's direction mirrored (RFC 3264, 6.1). While the user holds the call we only send, as
/// our own hold offer does, and not even that when the far end holds it too.
media_direction answer_direction(const call& c, const media_line& offered)
{
    const media_direction theirs = sdp_media_direction(offered);
    const media_direction mirrored{.sends = theirs.receives, .receives = theirs.sends};
    if (c.pending != pending_kind::held)
        return mirrored;
    if (sdp_is_hold(offered))
        return {.sends = false, .receives = false};
    return call_keeps_hold(c) ? send_only : mirrored;
}

/// Gives the line that the answer takes the channel's port. The offer's other lines, video too,
/// keep their place refused under port 0, so that the peer pairs each of its lines with ours.
void media_port_set(sdp_media_t& taken, std::uint16_t port)
{
    osip_assign(taken.m_port, std::to_string(port));
}

/// An answer with a line for each of the offer's, in its order (RFC 3264, 6), which takes the
/// offered line on the channel and refuses the others. The caller fills the line taken.
sdp_ptr answer_taking(call& c, const sdp_message_t& offer, const media_line& offered,
                      const ipv4_endpoint& rtp)
{
    sdp_ptr answer = osip_rfc3264_prepare_answer(offer);
    set_session(*answer, c, rtp.address);
    media_port_set(*sdp_medias(*answer).at(offered.index()), rtp.port);
    return answer;
}

/// The fax answer, which takes the offered image line.
sdp_ptr fax_answer(call& c, const media_line& offered)
{
    const auto rtp = local_rtp_of(c);
    if (!rtp)
        return nullptr;
    sdp_ptr answer = answer_taking(c, offered.sdp(), offered, *rtp);
    sdp_media_t& fax = *sdp_medias(*answer).at(offered.index());
    osip_list_ofchar_free(&fax.m_payloads);
    sdp_add_payload(fax, "t38");
    propose_fast_cipher(*answer, offered.index());
    c.t38 = true;
    return answer;
}

/// Fills the answer's line for the offered one that carries the voice. It names only the shared
/// formats, telephone events too (RFC 3264, 6.1).
sdp_media_t& accept_audio(sdp_message_t& answer, const media_line& offered,
                          const osip_rfc3264& ours)
{
    sdp_media_t& accepted = *sdp_medias(answer).at(offered.index());
    osip_rfc3264_complete_answer(accepted, osip_rfc3264_match(ours, offered.media()));
    return accepted;
}

} // namespace

void line_media_init(line& ln)
{
    ln.codec_ctx = ln.mgcli ? codec_list(ln.mgcli->info.devices) : osip_rfc3264{};
}

void alias_media_init(alias& account)
{
    const device_info preferred =
        build_mg_info(getcfg(format("P%d_AUDIO_CODEC_PREFERENCE", account.i_id)), "mg");
    account.codec_ctx = codec_list({&preferred, 1});
}

sdp_ptr line_create_sdp(call& c)
{
    sdp_ptr offer = line_create_sdp_with_call(c);
    if (offer)
        propose_fast_cipher(*offer);
    return offer;
}

sdp_ptr line_create_sdp_with_call(call& c)
{
    sdp_ptr offer = create_description(c, "audio", "RTP/AVP");
    if (!offer || codecs_of(c).empty())
        return nullptr;
    sdp_media_t& audio = *sdp_medias(*offer).first();
    osip_rfc3264_complete_answer(audio, codecs_of(c));
    filter_sdp(audio, c);
    if (call_keeps_hold(c))
        sdp_set_direction(audio, send_only);
    return offer;
}

sdp_ptr line_create_local_sdp(call& c, const media_line& offered)
{
    const auto rtp = local_rtp_of(c);
    if (!rtp)
        return nullptr;
    if (const int ptime = sdp_get_ptime(offered))
        c.ptime = ptime;

    sdp_ptr answer = answer_taking(c, offered.sdp(), offered, *rtp);
    sdp_media_t& audio = accept_audio(*answer, offered, codecs_of(c));
    filter_sdp(audio, c);
    sdp_set_direction(audio, answer_direction(c, offered));
    sdp_set_acrypt_key(*answer, offered);
    return answer;
}

std::optional<media_line> call_voice_line(const call& c, const sdp_message_t& sdp)
{
    return sdp_voice_line(sdp, codecs_of(c));
}

std::optional<media_choice> call_choose_line(const call& c, const sdp_message_t& sdp)
{
    const auto chosen = [](media_kind kind, const std::optional<media_line>& taken) {
        return taken ? std::optional(media_choice{kind, taken->index()}) : std::nullopt;
    };
    if (const auto fax = sdp_fax_line(sdp); fax && line_of(c).t38)
        return chosen(media_kind::fax, fax);
    return chosen(media_kind::voice, call_voice_line(c, sdp));
}

void call_keep_remote_sdp(call& c, sdp_ptr sdp, std::optional<media_choice> taken)
{
    c.remote_sdp = std::move(sdp);
    c.remote_line = c.remote_sdp ? taken : std::nullopt;
}

std::optional<media_line> call_remote_line(const call& c)
{
    return c.remote_sdp && c.remote_line ? sdp_line_at(*c.remote_sdp, c.remote_line->index)
                                         : std::nullopt;
}

std::optional<media_line> call_remote_line(const call& c, media_kind kind)
{
    return c.remote_line && c.remote_line->kind == kind ? call_remote_line(c) : std::nullopt;
}

bool call_sdp_holds(const call& c)
{
    const auto taken = call_remote_line(c);
    return taken && sdp_is_hold(*taken);
}

sdp_ptr call_create_local_sdp(call& c, const sdp_message_t& offer,
                              const std::optional<media_choice>& taken)
{
    c.t38 = false;
    const auto offered = taken ? sdp_line_at(offer, taken->index) : std::nullopt;
    if (!offered)
        return nullptr;
    return taken->kind == media_kind::fax ? fax_answer(c, *offered)
                                          : line_create_local_sdp(c, *offered);
}

sdp_ptr call_create_t38_sdp(call& c)
{
    sdp_ptr sdp = create_description(c, "image", "udptl");
    if (!sdp)
        return nullptr;
    sdp_add_payload(*sdp_medias(*sdp).first(), "t38");
    propose_fast_cipher(*sdp);
    c.t38 = true;
    return sdp;
}

sdp_ptr line_create_hold_sdp(sdp_message_t& last_sent)
{
    sdp_ptr hold = sdp_clone(last_sent);
    // Our answer may have refused lines of the offer before the one that it took.
    const auto ours = hold ? sdp_own_line(*hold) : std::nullopt;
    if (!ours)
        return nullptr;

    sdp_set_connection(*hold, hold_address);
    line_resume_sdp(*hold);
    sdp_set_direction(*sdp_medias(*hold).at(ours->index()), send_only);
    return hold;
}

void line_resume_sdp(sdp_message_t& sdp)
{
    for (int at = 0; sdp_media_t* media = sdp_medias(sdp).at(at); ++at)
        sdp_set_direction(*media, both_ways);
}

std::optional<std::string> call_sdp_text(call& c, sdp_message_t& sdp)
{
    if (!c.origin)
        c.origin = sdp_get_origin(sdp);
    sdp_set_origin(sdp, *c.origin);
    std::optional<std::string> text = sdp_to_string(sdp);
    if (text && !c.sdp_sent.empty() && *text != c.sdp_sent) {
        ++c.origin->version;
        sdp_set_origin(sdp, *c.origin);
        text = sdp_to_string(sdp);
    }
    if (text)
        c.sdp_sent = *text;
    return text;
}

int call_sdp_refusal(const call& c, const sdp_message_t* offer)
{
    const bool phone_has_its_part = channel_rtp(c) && !codecs_of(c).empty();
    return offer && phone_has_its_part ? SIP_NOT_ACCEPTABLE_HERE : SIP_INTERNAL_SERVER_ERROR;
}

} // namespace pvx::dolcan
