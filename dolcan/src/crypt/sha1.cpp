#include "crypt/sha1.h"

#include <algorithm>
#include <bit>

namespace pvx::dolcan {
namespace {

constexpr std::size_t block_size = 64;

using sha1_state = std::array<std::uint32_t, 5>;

/// The function and the constant of the step's round, added up.
std::uint32_t round_term(std::size_t step, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    if (step < 20)
        return ((b & c) | (~b & d)) + 0x5A827999;
    if (step < 40)
        return (b ^ c ^ d) + 0x6ED9EBA1;
    if (step < 60)
        return ((b & c) | (b & d) | (c & d)) + 0x8F1BBCDC;
    return (b ^ c ^ d) + 0xCA62C1D6;
}

void take_block(sha1_state& state, byte_reader& in)
{
    std::array<std::uint32_t, 80> w{};
    sha1_state work = state;
    for (std::size_t t = 0; t < w.size(); ++t) {
        w[t] = t < 16 ? in.be32() : std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
        const auto [a, b, c, d, e] = work;
        work = {std::rotl(a, 5) + round_term(t, b, c, d) + e + w[t], a, std::rotl(b, 30), c, d};
    }
    std::ranges::transform(state, work, state.begin(), std::plus());
}

sha1_digest keyed_pass(byte_view key, std::uint8_t pad, byte_view data)
{
    byte_writer text;
    for (const std::uint8_t byte : key)
        text.u8(byte ^ pad);
    return sha1(text.fill(block_size - key.size(), pad).append(data).view());
}

} // namespace

sha1_digest sha1(byte_view data)
{
    const std::uint64_t bit_count = std::uint64_t{data.size()} * 8;
    byte_writer padded;
    padded.append(data).u8(0x80);
    padded.fill((2 * block_size - sizeof bit_count - padded.size() % block_size) % block_size);
    padded.be32(static_cast<std::uint32_t>(bit_count >> 32));
    padded.be32(static_cast<std::uint32_t>(bit_count));

    sha1_state state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    for (byte_reader in(padded.view()); !in.rest().empty();)
        take_block(state, in);

    byte_writer out;
    for (const std::uint32_t word : state)
        out.be32(word);
    sha1_digest digest{};
    std::ranges::copy(out.view(), digest.begin());
    return digest;
}

sha1_digest hmac_sha1(byte_view key, byte_view data)
{
    if (key.size() > block_size)
        return hmac_sha1(sha1(key), data);
    return keyed_pass(key, 0x5C, keyed_pass(key, 0x36, data));
}

} // namespace pvx::dolcan
