#include "crypt/vos.h"

#include "crypt/rc4.h"
#include "kernel/log.h"

namespace pvx::dolcan {
namespace {

constexpr std::uint16_t vos_protocol_id = 0x4B53;
constexpr std::uint16_t algorithm_rc4 = 1;
constexpr std::uint8_t identifier_is_number = 0;

/// A length beyond the field belongs to a frame that UDP refuses anyway.
byte_writer vos_crypt_header(std::size_t length)
{
    byte_writer header;
    header.be16(vos_protocol_id).be16(0).be16(algorithm_rc4);
    header.be16(static_cast<std::uint16_t>(length));
    return header;
}

} // namespace

bytes vos_encrypt(byte_view datagram, std::string_view identifier, std::string_view password)
{
    identifier = identifier.substr(0, max_vos_id_length);
    byte_writer frame = vos_crypt_header(2 + identifier.size() + datagram.size());
    frame.u8(identifier_is_number).u8(static_cast<std::uint8_t>(identifier.size()));
    return frame.text(identifier).append(rc4_crypt(password, datagram)).take();
}

std::optional<vos_frame> vos_parse(byte_view frame)
{
    byte_reader in(frame);
    const std::uint16_t protocol_id = in.be16();
    const std::uint16_t reserve = in.be16();
    const std::uint16_t algorithm = in.be16();
    const std::uint16_t length = in.be16();
    if (!in.ok())
        return std::nullopt;
    log_info("protocol id = %x", protocol_id);
    log_info("reserve = %x", reserve);
    log_info("algorithm = %x", algorithm);
    log_info("length = %x", length);
    if (protocol_id != vos_protocol_id || length != in.rest().size())
        return std::nullopt;

    const std::uint8_t identifier_type = in.u8();
    const std::string_view identifier = as_text(in.take(in.u8()));
    if (!in.ok())
        return std::nullopt;
    log_info("identifier type = %x", identifier_type);
    log_info("identifier length = %x", identifier.size());
    log_info("identifier = %s", identifier.empty() ? "NULL" : blank_controls(identifier));
    return vos_frame{identifier, in.rest()};
}

bytes vos_decrypt(const vos_frame& frame, std::string_view password)
{
    return rc4_crypt(password, frame.payload);
}

} // namespace pvx::dolcan
