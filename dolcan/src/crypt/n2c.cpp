#include "crypt/n2c.h"

#include "kernel/log.h"

#include <charconv>
#include <numeric>

namespace pvx::dolcan {
namespace {

constexpr std::uint16_t n2c_identifier = 1;
constexpr std::size_t shortest_frame = 9;

bytes n2c_map(byte_view data, const std::array<std::uint8_t, 256>& table)
{
    bytes result = to_bytes(data);
    for (std::uint8_t& byte : result)
        byte = table[byte];
    return result;
}

} // namespace

std::optional<std::uint32_t> parse_n2c_multiplier(std::string_view digits)
{
    std::uint32_t multiplier = 0; // stays so when the number is too large
    const char* end = digits.data() + digits.size();
    if (std::from_chars(digits.data(), end, multiplier).ptr != end || multiplier == 0)
        return std::nullopt;
    return multiplier;
}

n2c_crypt init_security_map(std::uint32_t multiplier)
{
    n2c_crypt tables;
    bytes pool(tables.EncodeMapTable.size());
    std::iota(pool.begin(), pool.end(), 0);
    for (std::uint8_t byte = 0; !pool.empty(); ++byte) {
        const auto place = static_cast<int>(std::uint64_t{byte} * multiplier % pool.size());
        tables.EncodeMapTable[byte] = pool[place];
        tables.DecodeMapTable[pool[place]] = byte;
        pool.erase(pool.begin() + place);
    }
    return tables;
}

std::optional<bytes> n2c_encrypt(byte_view datagram, const n2c_crypt& tables)
{
    if (datagram.empty()) {
        log_info("Encode error: code: : %d", -1);
        return std::nullopt;
    }
    byte_writer frame;
    frame.be16(n2c_identifier).be16(static_cast<std::uint16_t>(datagram.size()));
    return frame.append(n2c_map(datagram, tables.EncodeMapTable)).take();
}

std::optional<bytes> n2c_decrypt(byte_view frame, const n2c_crypt& tables)
{
    byte_reader in(frame);
    const std::uint16_t identifier = in.be16();
    const std::uint16_t length = in.be16();
    if (frame.size() < shortest_frame || identifier != n2c_identifier ||
        length != in.rest().size()) {
        log_alert("FUNCTION FAILED");
        return std::nullopt;
    }
    return n2c_map(in.rest(), tables.DecodeMapTable);
}

} // namespace pvx::dolcan
