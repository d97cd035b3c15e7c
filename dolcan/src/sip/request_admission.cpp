#include "sip/request_admission.h"

#include "kernel/log.h"
#include "model/lookup.h"
#include "sip/call_messages.h"
#include "sip/message_forms.h"
#include "sip/sdp_readers.h"
#include "sipstack/body_parts.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

// Sent by the phone, and taken by none of its handlers.
constexpr std::string_view sent_only_methods[] = {"REGISTER"};

// Taken although the phone serves no package: RFC 6665 refuses the package, not the method.
constexpr std::string_view subscribe_method = "SUBSCRIBE";

bool is_served(std::string_view method)
{
    return method == subscribe_method || std::ranges::count(words(served_methods, ", "), method);
}

bool is_implemented(std::string_view option)
{
    return std::ranges::any_of(words(supported_extensions, ", "),
                               [&](std::string_view known) { return iequals(option, known); });
}

/// The option tags of the Require headers that the phone lacks, each once, in their order.
std::string unsupported_options(const osip_message_t& request)
{
    std::vector<std::string_view> lacking;
    for (const std::string_view required : find_headers(request, "Require")) {
        for (const std::string_view option : words(required, ", \t")) {
            if (!is_implemented(option) &&
                std::ranges::none_of(lacking, [&](auto listed) { return iequals(listed, option); }))
                lacking.push_back(option);
        }
    }
    std::string list;
    for (const std::string_view option : lacking)
        list.append(list.empty() ? "" : ", ").append(option);
    return list;
}

void refuse(phone& ph, osip_transaction_t& transaction, int status, std::string_view header,
            std::string_view value)
{
    message_ptr answer = reply_create(ph, transaction, status);
    if (answer)
        add_header(*answer, header, value);
    reply_send(ph, transaction, std::move(answer));
}

bool is_encoded(const osip_message_t& request)
{
    for (const auto& coding : osip_items<osip_content_encoding_t>(request.content_encodings)) {
        if (!iequals(text_of(coding.value), accepted_encodings))
            return true;
    }
    return false;
}

void refuse_media_type(phone& ph, osip_transaction_t& transaction, std::string_view accepted,
                       bool encoded)
{
    message_ptr answer = reply_create(ph, transaction, SIP_UNSUPPORTED_MEDIA_TYPE);
    if (answer) {
        add_header(*answer, "Accept", accepted);
        if (encoded)
            add_header(*answer, "Accept-Encoding", accepted_encodings);
    }
    reply_send(ph, transaction, std::move(answer));
}

/// An offer that cannot be read must not ring as a call without one.
bool offer_admitted(phone& ph, osip_transaction_t& transaction, const osip_message_t& request,
                    const message_body& body)
{
    if (!body.as_sent)
        return true;
    const bool encoded = is_encoded(request);
    const bool in_parts = body.whole.in_parts;
    // An INVITE's body is its offer, alone or among parts, as its reader takes it.
    const part_reading offer = encoded && in_parts ? part_reading{} : description_of(body);
    // One that does not say its type and is no description is no offer either: the call rings
    // without one, as it always has.
    if (body.whole.type.empty() && !offer.content)
        return true;
    if (offer.broken || offer.unclosed) {
        log_info("body in parts without its boundaries");
        reply(ph, transaction, SIP_BAD_REQUEST);
        return false;
    }
    if (offer.unread.empty() && !encoded)
        return true;
    if (!offer.unread.empty() && in_parts)
        log_info("unsupported body part: %s", offer.unread);
    else if (!offer.unread.empty())
        log_info("unsupported body type: %s", offer.unread);
    if (encoded)
        log_info("unsupported content encoding");
    refuse_media_type(ph, transaction, accepted_bodies, encoded);
    return false;
}

/// The text of a MESSAGE in parts is shown, and nothing else: a part that must be shown and is no
/// text refuses the whole.
bool message_admitted(phone& ph, osip_transaction_t& transaction, const message_body& body)
{
    if (!body.whole.in_parts)
        return true;
    const part_reading text = body_find(body, text_content_type);
    if (text.unread.empty())
        return true;
    log_info("unsupported body part: %s", text.unread);
    refuse_media_type(ph, transaction, accepted_texts, false);
    return false;
}

} // namespace

bool request_admitted(phone& ph, osip_transaction_t& transaction, const osip_message_t& request,
                      const message_body& body)
{
    const std::string_view method = text_of(request.sip_method);
    if (!is_served(method)) {
        log_info("method %s is not served", method);
        if (std::ranges::count(sent_only_methods, method) != 0)
            refuse(ph, transaction, SIP_METHOD_NOT_ALLOWED, "Allow", served_methods);
        else
            reply(ph, transaction, SIP_NOT_IMPLEMENTED);
        return false;
    }
    if (method == "CANCEL") // one that could be refused would leave its INVITE ringing
        return true;
    const std::string lacking = unsupported_options(request);
    if (!lacking.empty()) {
        log_info("unsupported extension: %s", lacking);
        refuse(ph, transaction, SIP_BAD_EXTENSION, "Unsupported", lacking);
        return false;
    }
    if (method == "INVITE")
        return offer_admitted(ph, transaction, request, body);
    if (method == "MESSAGE")
        return message_admitted(ph, transaction, body);
    return true;
}

bool names_gone_dialog(const phone& ph, osip_message_t& request)
{
    return !tag_of(request.to).empty() && !phone_search_call_by_dialog_uas(ph, request);
}

void refuse_event_package(phone& ph, osip_transaction_t& transaction, osip_message_t& request)
{
    if (names_gone_dialog(ph, request)) {
        reply(ph, transaction, SIP_CALL_TRANSACTION_DOES_NOT_EXIST);
        return;
    }
    // Allow-Events would name the packages that may be subscribed to here, and there are none.
    if (text_of(request.sip_method) == subscribe_method)
        reply(ph, transaction, SIP_BAD_EVENT);
    else
        refuse(ph, transaction, SIP_BAD_EVENT, "Allow-Events", taken_event_packages);
}

} // namespace pvx::dolcan
