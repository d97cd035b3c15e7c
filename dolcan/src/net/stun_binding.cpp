#include "net/stun_binding.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

void forget_old_requests(stun_binding& binding)
{
    std::erase_if(binding.open_requests,
                  [now = monotonic_now()](const auto& request) { return request.deadline < now; });
}

} // namespace

bytes stun_binding_request(stun_binding& binding)
{
    forget_old_requests(binding);
    const StunMsg request = stunBuildReqSimple();
    binding.open_requests.push_back({request.header.id, monotonic_now() + stun_answer_timeout});
    return stunEncodeMessage(request, {}, true);
}

bool is_stun_response(byte_view datagram)
{
    return stun_type{byte_reader(datagram).be16()} == stun_type::binding_response;
}

std::optional<ipv4_endpoint> stun_binding_answer(stun_binding& binding, byte_view datagram)
{
    forget_old_requests(binding);
    if (binding.open_requests.empty() || !is_stun_response(datagram))
        return std::nullopt;

    // Newer servers add attributes that end the parsing, but only behind the one that we need.
    StunMsg answer;
    stunParseMessage(datagram, answer);
    const auto request =
        std::ranges::find(binding.open_requests, answer.header.id, &stun_binding::request::id);
    if (request == binding.open_requests.end() || !answer.mapped_address)
        return std::nullopt;
    binding.open_requests.erase(request);
    return answer.mapped_address;
}

} // namespace pvx::dolcan
