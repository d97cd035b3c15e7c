#include "crypt/md5.h"

#include <bit>

namespace pvx::dolcan {
namespace {

// The integer parts of 2^32 * |sin(i)| for i = 1 to 64.
constexpr std::array<std::uint32_t, 64> sines = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr std::size_t length_offset = 56; // where the last block holds the length

void MD5Transform(std::array<std::uint32_t, 4>& state, byte_view block)
{
    std::array<std::uint32_t, 16> word;
    byte_reader in(block);
    for (std::uint32_t& value : word)
        value = in.le32();

    auto [a, b, c, d] = state;
    for (std::size_t step = 0; step < sines.size(); ++step) {
        const std::size_t round = step / 16;
        std::uint32_t sum = a + sines[step];
        if (round == 0)
            sum += ((b & c) | (~b & d)) + word[step];
        else if (round == 1)
            sum += ((b & d) | (c & ~d)) + word[(5 * step + 1) % 16];
        else if (round == 2)
            sum += (b ^ c ^ d) + word[(3 * step + 5) % 16];
        else
            sum += (c ^ (b | ~d)) + word[7 * step % 16];
        a = d;
        d = c;
        c = b;
        b += std::rotl(sum, shifts[round][step % 4]);
    }
    state = {state[0] + a, state[1] + b, state[2] + c, state[3] + d};
}

void add_byte(MD5_CTX& context, std::uint8_t byte)
{
    context.block[static_cast<std::size_t>(context.byte_count % context.block.size())] = byte;
    if (++context.byte_count % context.block.size() == 0)
        MD5Transform(context.state, context.block);
}

} // namespace

void MD5Update(MD5_CTX& context, byte_view data)
{
    for (std::uint8_t byte : data)
        add_byte(context, byte);
}

md5_digest MD5Final(MD5_CTX& context)
{
    const std::uint64_t bit_count = context.byte_count * 8;
    add_byte(context, 0x80);
    while (context.byte_count % context.block.size() != length_offset)
        add_byte(context, 0);
    for (int shift = 0; shift < 64; shift += 8)
        add_byte(context, static_cast<std::uint8_t>(bit_count >> shift));

    md5_digest digest;
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(context.state[i / 4] >> 8 * (i % 4));
    context = {};
    return digest;
}

md5_digest MD5(byte_view data)
{
    MD5_CTX context;
    MD5Update(context, data);
    return MD5Final(context);
}

} // namespace pvx::dolcan
