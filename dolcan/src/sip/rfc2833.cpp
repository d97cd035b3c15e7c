#include "sip/rfc2833.h"

#include <array>

namespace pvx::dolcan {
namespace {

constexpr std::string_view keys_by_code = "0123456789*#";
constexpr std::uint8_t end_bit = 0x80;
constexpr std::uint8_t volume_bits = 0x3F;

struct packet {
    std::uint16_t samples;
    bool is_end;
};

constexpr std::array<packet, 5> packets{
    {{160, false}, {320, false}, {480, true}, {480, true}, {480, true}}};

} // namespace

std::optional<rfc2833_event> rfc2833_create_event(char key)
{
    const std::size_t code = keys_by_code.find(key);
    if (code == std::string_view::npos)
        return std::nullopt;
    return rfc2833_event{.event = static_cast<std::uint8_t>(code)};
}

std::optional<bytes> rfc2833_fill_buffer(rfc2833_event& event)
{
    if (event.count >= packets.size())
        return std::nullopt;
    const packet& next = packets[event.count++];
    const auto flags =
        static_cast<std::uint8_t>((next.is_end ? end_bit : 0) | (event.volume & volume_bits));
    return byte_writer().u8(event.event).u8(flags).be16(next.samples).take();
}

} // namespace pvx::dolcan
