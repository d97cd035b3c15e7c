#include "sip/malformed_filter.h"

#include "crypt/md5.h"
#include "kernel/log.h"
#include "sip/callbacks.h"
#include "sip/message_forms.h"
#include "sip/response_builders.h"
#include "sipstack/header_names.h"

#include <charconv>

namespace pvx::dolcan {
namespace {

constexpr std::uint64_t max_cseq_number = 0xFFFFFFFF; // RFC 3261 8.1.1.5
constexpr std::size_t stateless_tag_length = 16;

/// 1*DIGIT; nothing for any other text, or for a number too large for the type.
std::optional<std::uint64_t> decimal_of(std::string_view text)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto read = std::from_chars(text.data(), end, value);
    if (text.empty() || read.ec != std::errc{} || read.ptr != end)
        return std::nullopt;
    return value;
}

bool cseq_fits(const osip_message_t& request)
{
    const auto number = decimal_of(text_of(request.cseq->number));
    return number && *number <= max_cseq_number &&
           text_of(request.cseq->method) == text_of(request.sip_method);
}

bool is_content_length(std::string_view header_name)
{
    return header_is_named(trim(header_name), "Content-Length");
}

/// Whether the datagram declares one length, and has at least that much body after the empty line
/// that ends its head (RFC 3261 18.3). Without a declared length the body is the rest.
bool content_length_fits(std::string_view datagram)
{
    datagram.remove_prefix(std::min(datagram.find_first_not_of("\r\n"), datagram.size()));
    std::vector<std::string> lengths;
    bool in_length = false; // a line that begins with a blank continues the one before
    std::string_view body;
    for (std::size_t end = datagram.find('\n'); end != std::string_view::npos;) {
        const std::size_t start = end + 1;
        end = datagram.find('\n', start);
        const std::string_view line = trim(datagram.substr(start, end - start), "\r");
        if (line.empty()) {
            body = end == std::string_view::npos ? "" : datagram.substr(end + 1);
            break;
        }
        if (in_length && (line.starts_with(' ') || line.starts_with('\t'))) {
            lengths.back() += trim(line);
            continue;
        }
        const text_halves header = split_once(line, ':');
        in_length = header.found && is_content_length(header.before);
        if (in_length)
            lengths.emplace_back(trim(header.after));
    }
    if (lengths.empty())
        return true;
    const auto declared = decimal_of(lengths.front());
    return lengths.size() == 1 && declared && *declared <= body.size();
}

/// The same for every copy of the request, as the tag of a stateless answer must be (RFC 3261
/// 8.2.7).
std::string stateless_tag(const osip_message_t& request)
{
    const std::string copies_share = format(
        "%s %s %s %s %s", text_of(request.sip_method), branch_of(request), call_id_of(request),
        tag_of(request.from), request.cseq ? text_of(request.cseq->number) : "");
    return to_hex(MD5(as_bytes(copies_share))).substr(0, stateless_tag_length);
}

bool has_via_to_answer(const osip_message_t& request)
{
    const osip_via_t* via = osip_items<osip_via_t>(request.vias).first();
    return via && via->host;
}

} // namespace

std::optional<int> request_fault(std::string_view datagram, const osip_message_t& request)
{
    if (!iequals(text_of(request.sip_version), "SIP/2.0"))
        return SIP_VERSION_NOT_SUPPORTED;
    if (!message_is_complete(request) || !cseq_fits(request) || !content_length_fits(datagram))
        return SIP_BAD_REQUEST;
    return std::nullopt;
}

bool transport_malformed_filter(phone& ph, std::string_view datagram, osip_message_t& message)
{
    if (!MSG_IS_REQUEST(&message))
        return false;
    const std::optional<int> status = request_fault(datagram, message);
    if (!status)
        return false;
    if (text_of(message.sip_method) == "ACK" || !has_via_to_answer(message)) {
        log_info("malformed request dropped:\n%s", datagram);
        return true;
    }
    log_info("malformed request, answered %d:\n%s", *status, datagram);
    const message_ptr answer = build_response_msg(message, ph, *status);
    if (answer && answer->to && tag_of(answer->to).empty())
        set_tag(*answer->to, stateless_tag(message));
    if (answer)
        send_stateless_response(ph, *answer);
    return true;
}

} // namespace pvx::dolcan
