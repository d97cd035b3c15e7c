#include "sip/dtmf.h"

#include "kernel/log.h"
#include "model/phone.h"
#include "sip/call_builders.h"
#include "sip/message_forms.h"
#include "sip/rfc2833.h"
#include "sip/transactions.h"

namespace pvx::dolcan {
namespace {

bool send_info(phone& ph, line& ln, std::string_view content_type, std::string_view body)
{
    message_ptr info = build_info_msg(ln, content_type);
    if (!info) {
        log_info("build info msg error!");
        return false;
    }
    set_body(*info, content_type, body);
    log_info("INFO:\n %s", osip_message_to_str_route(*info).value_or(""));
    return phone_send_request(ph, std::move(info)) != nullptr;
}

bool dtmf_with_sip_info(phone& ph, line& ln, char key, dtmf_method method)
{
    if (method == dtmf_method::info_text)
        return send_info(ph, ln, "application/dtmf-relay",
                         format("Signal=%c\r\nDuration=160\r\n", static_cast<std::uint8_t>(key)));

    auto event = rfc2833_create_event(key);
    if (!event)
        return false;
    const bytes packet = *rfc2833_fill_buffer(*event);
    log_info("%x %x %x %x", packet[0], packet[1], packet[2], packet[3]);
    return send_info(ph, ln, "audio/telephone-event", as_text(packet));
}

void dtmf_with_gateway(call& c, char key)
{
    const bytes data{static_cast<std::uint8_t>(c.dtmf_pt), static_cast<std::uint8_t>(key)};
    mg_send_event(c.session, {mg_event_type::dtmf, call::channel, data});
    log_info("send '%c' to mg,payload type=%d", data[1], data[0]);
}

} // namespace

bool dtmf_digits_valid(std::string_view text)
{
    return text.find_first_not_of("1234567890*# ") == std::string_view::npos;
}

bool phone_dtmf(phone& ph, line& ln)
{
    call* c = ln.cur_call.get();
    if (!c || ln.input.empty() || !dtmf_digits_valid(ln.input))
        return false;

    const char key = ln.input.front();
    const dtmf_method method = c->outband_dtmf_type == dtmf_method::none
                                   ? settings.gi_outband_dtmf_type
                                   : c->outband_dtmf_type;
    if (method == dtmf_method::info_text || method == dtmf_method::info_event)
        return dtmf_with_sip_info(ph, ln, key, method);
    if (method == dtmf_method::gateway_event)
        dtmf_with_gateway(*c, key);
    return true;
}

bool phone_flashhook(phone& ph, line& ln)
{
    return send_info(ph, ln, "application/broadsoft", "event flashhook\r\n");
}

} // namespace pvx::dolcan
