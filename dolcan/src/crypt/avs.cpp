#include "crypt/avs.h"

#include "common/random.h"
#include "kernel/log.h"

namespace pvx::dolcan {
namespace {

constexpr std::size_t clear_size = 2; // the row's number and the factor
constexpr std::size_t header_size = 4;

/// Enciphers and deciphers alike.
void ZUVA_Secret(byte_span frame, const avs_key_table& secret_data)
{
    const byte_view row = byte_view(secret_data).subspan(frame[0] * avs_row_size, avs_row_size);
    const std::uint8_t factor = frame[1];
    std::size_t i = 0;
    for (std::uint8_t& byte : frame.subspan(clear_size))
        byte = static_cast<std::uint8_t>(byte ^ row[i++ % avs_row_size] ^ factor);
}

/// The length that a frame gives for itself.
std::uint16_t stated_length(byte_view frame, const avs_key_table& secret_data)
{
    bytes header = to_bytes(frame.first(header_size));
    ZUVA_Secret(header, secret_data);
    return byte_reader(byte_view(header).subspan(clear_size)).be16();
}

} // namespace

bool check_packet(byte_view frame, const avs_key_table& secret_data)
{
    if (frame.size() <= header_size)
        return false;
    const std::uint16_t length = stated_length(frame, secret_data);
    log_info("SCNo=%d Factor=%d raw_len=%d len=%d", frame[0], frame[1], length, frame.size());
    return length == frame.size();
}

bytes avs_encrypt(byte_view datagram, const avs_key_table& secret_data)
{
    if (datagram.empty())
        return {};
    const auto length = static_cast<std::uint16_t>(header_size + datagram.size());
    bytes frame = byte_writer().fill(clear_size).be16(length).append(datagram).take();
    random_fill(byte_span(frame).first(clear_size));
    ZUVA_Secret(frame, secret_data);
    log_info("SCNo=%d Factor=%d", frame[0], frame[1]);
    return frame;
}

std::optional<bytes> avs_decrypt(byte_view frame, const avs_key_table& secret_data)
{
    if (!check_packet(frame, secret_data))
        return std::nullopt;
    bytes clear = to_bytes(frame);
    ZUVA_Secret(clear, secret_data);
    return to_bytes(byte_view(clear).subspan(header_size));
}

} // namespace pvx::dolcan
