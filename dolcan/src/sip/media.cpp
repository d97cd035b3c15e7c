#include "sip/media.h"

#include "kernel/log.h"
#include "model/lookup.h"
#include "model/phone.h"
#include "sip/host_address.h"
#include "sip/line_sdp.h"
#include "sip/sdp_readers.h"

namespace pvx::dolcan {
namespace {

constexpr std::uint32_t rtp_channel_type = 1;
constexpr std::uint8_t both_directions = 3;
constexpr std::uint32_t transferred_tcf = 1;

bool function_failed(source_place place = source_place::here())
{
    log_write(place, log_colour::red, "FUNCTION FAILED", {});
    return false;
}

// The gateway scrambles the voice to match the cipher of the signalling.

void fast_crypt_set_session_attr(call& c)
{
    const auto taken = call_remote_line(c);
    const auto key = taken ? sdp_key_type(*taken) : std::nullopt;
    if (settings.gi_fast_crypt && key)
        mg_set_session_attr(c.session, "crypt", *key == fast_cipher_key ? fast_cipher_key : "");
}

void vos_crypt_set_session_attr(call& c)
{
    if (!settings.gi_vos_crypt)
        return;
    mg_set_session_attr(c.session, "callReferenceValue", std::to_string(c.vos_key));
    mg_set_session_attr(c.session, "crypt", "VOS2000");
}

void n2c_crypt_set_session_attr(call& c)
{
    if (settings.gi_n2c_crypt)
        mg_set_session_attr(c.session, "crypt", "N2C");
}

void set_cipher_attrs(call& c)
{
    fast_crypt_set_session_attr(c);
    vos_crypt_set_session_attr(c);
    n2c_crypt_set_session_attr(c);
}

std::optional<ipv4_endpoint> rtcp_beside(const ipv4_endpoint& rtp)
{
    if (rtp.port == UINT16_MAX)
        return std::nullopt;
    return ipv4_endpoint{rtp.address, static_cast<std::uint16_t>(rtp.port + 1)};
}

channel_info empty_channel()
{
    return {.id = call::channel, .type = rtp_channel_type, .flag = both_directions};
}

void point_at(channel_info& channel, ipv4_address peer, std::uint16_t port)
{
    channel.remote_rtp = {peer, port};
    channel.remote_rtcp = rtcp_beside(*channel.remote_rtp);
}

/// Points the channel at the peer once its name is known. By then the call may have ended, or
/// opened or set its channel anew, which makes this address stale.
host_found point_channel_later(phone& ph, const call& c, std::uint16_t port)
{
    return [&ph, id = c.id, version = c.channel_version, port](std::optional<ipv4_address> found) {
        call* still = phone_find_call(ph, id);
        if (!still || still->channel_version != version)
            return;
        log_info("addr:%s  port:%d", to_string(found.value_or(ipv4_any)), port);
        channel_info channel{.id = call::channel, .type = rtp_channel_type};
        point_at(channel, found.value_or(ipv4_any), port);
        if (!mg_set_channel_info(still->session, call::channel, channel))
            function_failed();
    };
}

enum class channel_ends { remote, both };

/// Sets the codec, the peer's addresses from its line that carries the media, and our own from
/// ours.
bool set_channel(phone& ph, call& c, const std::optional<media_line>& theirs,
                 const std::optional<media_line>& ours, const media_fmt& codec, channel_ends ends)
{
    const auto port = theirs ? sdp_port(*theirs) : std::nullopt;
    if (!port)
        return function_failed();
    const std::string_view host = sdp_address(*theirs);
    log_info("addr:%s  port:%d  type:%d type_name:%s rate:%d", host, *port, codec.payload_type,
             codec.name, codec.clock_rate);

    channel_info channel = empty_channel();
    channel.codec = codec;
    // A name that has to be asked for leaves the peer's address as it was until the answer.
    ++c.channel_version;
    const host_lookup peer = sdp_c_addr_find(ph, host, c.alias, point_channel_later(ph, c, *port));
    if (!peer.pending)
        point_at(channel, peer.address.value_or(ipv4_any), *port);

    if (ends == channel_ends::both) {
        const auto local_port = ours ? sdp_port(*ours) : std::nullopt;
        if (!local_port)
            return function_failed();
        channel.local_rtp = {parse_ipv4(sdp_address(*ours)).value_or(ipv4_any), *local_port};
        channel.local_rtcp = rtcp_beside(*channel.local_rtp);
    }
    return mg_set_channel_info(c.session, call::channel, channel) || function_failed();
}

std::optional<media_line> own_line(const sdp_ptr& ours)
{
    return ours ? sdp_own_line(*ours) : std::nullopt;
}

/// The voice codec that the channel has been set for, which is the codec of that line.
std::optional<media_fmt> set_voice_channel(phone& ph, call& c,
                                           const std::optional<media_line>& codec_line,
                                           channel_ends ends)
{
    const auto codec = codec_line ? get_voice_fmt_from_sdp(*codec_line) : std::nullopt;
    if (!codec) {
        log_info("No match codec with MG");
        return std::nullopt;
    }
    log_info("name:%s", codec->name);
    const auto theirs = call_remote_line(c, media_kind::voice);
    return set_channel(ph, c, theirs, own_line(c.local_sdp), *codec, ends) ? codec : std::nullopt;
}

/// The fax parameters come from the side's description: the peer's line that carries the fax, or
/// ours.
bool set_fax_channel(phone& ph, call& c, sdp_side side, t38_role role, channel_ends ends)
{
    const sdp_ptr& source = side == sdp_side::local ? c.local_sdp : c.remote_sdp;
    if (!source || !c.remote_sdp)
        return function_failed();
    set_cipher_attrs(c);
    const auto theirs = call_remote_line(c, media_kind::fax);
    const auto fax_line = side == sdp_side::local ? sdp_fax_line(*source) : theirs;
    media_fmt fax = fax_line ? get_t38_fmt_from_sdp(*fax_line) : media_fmt{.name = "t38fax"};
    fax.bit_rate = static_cast<std::uint32_t>(role);
    fax.clock_rate = transferred_tcf;
    log_info("fmt.name=%s", fax.name);
    c.t38 = false;
    const auto ours = c.local_sdp ? sdp_fax_line(*c.local_sdp) : std::nullopt;
    return set_channel(ph, c, theirs, ours, fax, ends);
}

bool switch_channel(call& c, channel_enable mode)
{
    return mg_set_channel_enable(c.session, call::channel, mode);
}

bool open_session(call& c)
{
    mg_close_session(c.session); // first, so that the new session can have its port
    ++c.channel_version;
    c.session = mg_create_session(line_of(c).mgcli.get());
    return c.session || function_failed();
}

/// The gateway chooses its own address by the one that it is to reach.
bool open_channel(call& c, const ipv4_endpoint& towards)
{
    channel_info channel = empty_channel();
    channel.remote_rtcp = towards;
    if (mg_open_channel(c.session, channel))
        return true;
    log_info("open channel error!");
    return false;
}

} // namespace

bool phone_open_media(phone& ph, call& c)
{
    log_info("open media");
    if (!open_session(c))
        return false;
    log_info("session id = %d", c.session.index());
    set_cipher_attrs(c);
    return open_channel(c, ph.server_addr);
}

bool call_open_media(call& c, const ipv4_endpoint& local_address)
{
    return open_session(c) && open_channel(c, local_address);
}

bool phone_set_channel_info(phone& ph, call& c)
{
    if (!c.remote_sdp)
        return function_failed();
    set_cipher_attrs(c);
    const auto voice =
        set_voice_channel(ph, c, call_remote_line(c, media_kind::voice), channel_ends::both);
    if (!voice)
        return false;
    phone_set_rfc2833_channel_info(ph, c, voice->clock_rate);
    return true;
}

bool phone_init_media(phone& ph, call& c, sdp_side side, channel_start start)
{
    log_info("phone init media");
    if (!c.remote_sdp)
        return function_failed();
    set_cipher_attrs(c);

    // Of the peer's codecs, the one is taken that we would answer with.
    const auto theirs =
        side == sdp_side::remote ? call_remote_line(c, media_kind::voice) : std::nullopt;
    const sdp_ptr shared = theirs ? line_create_local_sdp(c, *theirs) : nullptr;
    const sdp_ptr& source = side == sdp_side::remote ? shared : c.local_sdp;
    const auto voice = set_voice_channel(ph, c, own_line(source), channel_ends::remote);
    if (!voice)
        return false;
    if (start == channel_start::on && !switch_channel(c, channel_enable::on))
        return false;
    phone_set_rfc2833_channel_info(ph, c, voice->clock_rate);
    return true;
}

bool phone_set_rfc2833_channel_info(phone&, call& c, std::uint32_t clock_rate)
{
    const auto theirs = call_remote_line(c, media_kind::voice);
    const auto payload_type = theirs ? get_sdp_payload_type(*theirs, clock_rate) : std::nullopt;
    if (!payload_type)
        return function_failed();
    c.dtmf_pt = *payload_type;

    channel_info channel{.id = call::channel, .type = rtp_channel_type};
    channel.codec = {.name = "rfc2833", .payload_type = *payload_type};
    log_info("name:%s payload type:%d", channel.codec->name, *payload_type);
    return mg_set_channel_info(c.session, call::channel, channel);
}

bool phone_set_t38_channel_info(phone& ph, call& c, t38_role role)
{
    return set_fax_channel(ph, c, sdp_side::remote, role, channel_ends::both);
}

bool phone_init_t38_media(phone& ph, call& c, sdp_side side, t38_role role)
{
    log_info("phone init T38Fax media");
    log_info("%s", side == sdp_side::local ? "use local sdp" : "use remote sdp");
    return set_fax_channel(ph, c, side, role, channel_ends::remote) &&
           switch_channel(c, channel_enable::on);
}

bool phone_start_answered_media(phone& ph, call& c)
{
    return c.t38 ? phone_init_t38_media(ph, c, sdp_side::local, t38_role::called)
                 : phone_init_media(ph, c, sdp_side::local);
}

bool phone_switch_to_t38(phone& ph, call& c, t38_role role)
{
    if (!phone_open_media(ph, c)) {
        phone_close_media(ph, c);
        return function_failed();
    }
    if (phone_set_t38_channel_info(ph, c, role))
        return phone_enable_media(ph, c);
    phone_close_channel(ph, c);
    return function_failed();
}

bool phone_enable_media(phone&, call& c)
{
    log_info("enable media");
    set_cipher_attrs(c);
    return switch_channel(c, channel_enable::on);
}

bool phone_disable_media(phone&, call& c)
{
    return switch_channel(c, channel_enable::off);
}

bool phone_enable_media_conf(phone& ph, call& c)
{
    if (!phone_disable_media(ph, c)) {
        log_info("disable media error!");
        return false;
    }
    if (!switch_channel(c, channel_enable::conference)) {
        log_info("enable conference error!");
        return false;
    }
    return true;
}

bool phone_restore_media(phone& ph, call& c)
{
    const line_state state = line_of(c).state;
    if (state == line_state::local_conf && c.pending == pending_kind::conference)
        return phone_enable_media_conf(ph, c);
    if (state == line_state::connected && is_current_call(c))
        return phone_enable_media(ph, c);
    return phone_disable_media(ph, c);
}

bool phone_close_channel(phone&, call& c)
{
    ++c.channel_version;
    return mg_close_channel(c.session, call::channel);
}

void phone_close_media(phone&, call& c)
{
    log_info("phone close media");
    ++c.channel_version;
    mg_close_session(c.session);
}

} // namespace pvx::dolcan
