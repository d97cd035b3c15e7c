#include "crypt/fast.h"

#include <algorithm>
#include <charconv>

namespace pvx::dolcan {
namespace {

constexpr std::uint32_t delta = 0x9E3779B9;
constexpr unsigned fast_cycles = 8;

constexpr std::uint32_t mix(std::uint32_t half, std::uint32_t round_key)
{
    return ((half << 4 ^ half >> 5) + half) ^ round_key;
}

bytes each_block(byte_view data, const fast_key& key, decltype(encipher_new)& step)
{
    byte_writer out;
    for (byte_reader in(data); !in.rest().empty();) {
        const auto [left, right] = step({in.be32(), in.be32()}, key, fast_cycles);
        out.be32(left).be32(right);
    }
    return out.take();
}

} // namespace

std::optional<fast_key> parse_fast_key(std::string_view digits)
{
    constexpr std::size_t word_digits = 8;
    fast_key key{};
    if (digits.size() != key.size() * word_digits)
        return std::nullopt;
    for (std::uint32_t& word : key) {
        const char* end = digits.data() + word_digits;
        if (std::from_chars(digits.data(), end, word, 16).ptr != end)
            return std::nullopt;
        digits.remove_prefix(word_digits);
    }
    return key;
}

bool set_crypto_key(fast_key& key, std::span<const std::uint32_t> source)
{
    if (source.size() != key.size())
        return false;
    std::ranges::copy(source, key.begin());
    return true;
}

fast_block encipher_new(fast_block block, const fast_key& key, unsigned cycles)
{
    auto& [left, right] = block;
    for (std::uint32_t sum = 0; cycles > 0; --cycles) {
        left += mix(right, sum + key[sum & 3]);
        sum += delta;
        right += mix(left, sum + key[sum >> 11 & 3]);
    }
    return block;
}

fast_block decipher_new(fast_block block, const fast_key& key, unsigned cycles)
{
    auto& [left, right] = block;
    for (std::uint32_t sum = delta * cycles; cycles > 0; --cycles) {
        right -= mix(left, sum + key[sum >> 11 & 3]);
        sum -= delta;
        left -= mix(right, sum + key[sum & 3]);
    }
    return block;
}

bytes fast_encrypt(byte_view datagram, const fast_key& key)
{
    const std::size_t pad = fast_block_size - (datagram.size() + 1) % fast_block_size;
    return each_block(byte_writer().fill(pad, ' ').append(datagram).u8(0).view(), key,
                      encipher_new);
}

std::optional<bytes> fast_decrypt(byte_view frame, const fast_key& key)
{
    if (frame.size() % fast_block_size != 0)
        return std::nullopt;
    bytes datagram = each_block(frame, key, decipher_new);
    datagram.erase(datagram.begin(),
                   std::ranges::find_if(datagram, [](std::uint8_t byte) { return byte != ' '; }));
    if (!datagram.empty() && datagram.back() == 0)
        datagram.pop_back();
    return datagram;
}

} // namespace pvx::dolcan
