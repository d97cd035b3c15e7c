// Where no published vector is named, the expected bytes were worked out with a separate script.
#include "crypt/avs.h"
#include "crypt/et263.h"
#include "crypt/fast.h"
#include "crypt/n2c.h"
#include "crypt/rc4.h"
#include "crypt/sha1.h"
#include "crypt/vos.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <set>

namespace pvx::dolcan {
namespace {

using test::from_hex;

bytes text(std::string_view characters)
{
    return to_bytes(as_bytes(characters));
}

TEST(Rc4, ReproducesTheKeyStreamsOfRfc6229)
{
    bytes stream(4112);
    rc4_context context = rc4_setup(from_hex("0102030405"));
    rc4_crypt(context, byte_span(stream).first(7));
    rc4_crypt(context, byte_span(stream).subspan(7));
    EXPECT_EQ(to_hex(byte_view(stream).first(16)), "b2396305f03dc027ccc3524a0a1118a8");
    EXPECT_EQ(to_hex(byte_view(stream).last(16)), "ff25b58995996707e51fbdf08b34d875");

    EXPECT_EQ(to_hex(rc4_crypt(as_text(from_hex("0102030405060708090a0b0c0d0e0f10")), bytes(16))),
              "9ac7cc9a609d1ef7b2932899cde41b97");
}

TEST(HmacSha1, ReproducesRfc2202)
{
    EXPECT_EQ(to_hex(hmac_sha1(bytes(20, 0x0B), text("Hi There"))),
              "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(to_hex(hmac_sha1(text("Jefe"), text("what do ya want for nothing?"))),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(to_hex(hmac_sha1(bytes(20, 0xAA), bytes(50, 0xDD))),
              "125d7342b9ac11cd91a39af48aa17b4f63f175d3");
    EXPECT_EQ(to_hex(hmac_sha1(bytes(80, 0xAA), text("Test Using Larger Than Block-Size Key and "
                                                     "Larger Than One Block-Size Data"))),
              "e8e99d0f45237d786d6bbaa7965c7808bbff1a91");

    // The last length whose padding fits into its block, and the first whose does not.
    EXPECT_EQ(to_hex(sha1(bytes(55, 'a'))), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
    EXPECT_EQ(to_hex(sha1(bytes(56, 'a'))), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
}

TEST(FastCipher, PadsAndEnciphersWholeBlocks)
{
    const fast_key key = parse_fast_key("000102030405060708090a0B0C0D0E0F").value();
    const std::pair<bytes, bytes> cases[] = {
        {{'\r', '\n', 0}, from_hex("c27aea6a056d16a7")},
        {text("OPTIONS"), from_hex("ff4b8b65e9a0a049 d3c365341d12f418")},
    };
    for (const auto& [datagram, frame] : cases) {
        EXPECT_EQ(fast_encrypt(datagram, key), frame);
        EXPECT_EQ(fast_decrypt(frame, key), datagram);
    }
    EXPECT_EQ(fast_decrypt(bytes(12), key), std::nullopt);
    EXPECT_EQ(fast_decrypt(from_hex("ff4b8b65e9a0a049"), key), bytes()) << "nothing but padding";

    fast_key replaced{};
    EXPECT_FALSE(set_crypto_key(replaced, std::span(key).first(3)));
    EXPECT_EQ(replaced, fast_key{});
    EXPECT_TRUE(set_crypto_key(replaced, key));
    EXPECT_EQ(replaced, key);
}

TEST(Et263, ReordersOnlyWholePairsWithinTheDepth)
{
    const struct {
        int type, depth;
        std::string_view clear, scrambled;
    } cases[] = {
        {1, 40, "0123456789", "6745230189"},
        {2, 40, "01234", "32104"},
        {3, 40, "01234567", "23016745"},
        {4, 40, "01234", "10324"},
        {9, 6, "01234567", "23014567"},
        {1, 40, "012", "012"},
        {2, -1, "0123", "0123"},
    };
    for (const auto& [type, depth, clear, scrambled] : cases) {
        bytes data = text(clear);
        et263_crypt(data, et263_type{type}, depth);
        EXPECT_EQ(as_text(data), scrambled);
    }
}

TEST(VosFrame, CarriesTheNumberInTheClearAndRefusesLyingLengths)
{
    // The payload is four zeros under the first key of RFC 6229.
    const bytes frame = from_hex("4b53 0000 0001 000a 00 04 31303031 b2396305");
    const std::string_view password = "\1\2\3\4\5";
    EXPECT_EQ(vos_encrypt(bytes(4), "1001", password), frame);
    EXPECT_EQ(vos_parse(frame).value().identifier, "1001");
    EXPECT_EQ(vos_decrypt(vos_parse(frame).value(), password), bytes(4));

    for (const char* bad : {"4b54 0000 0001 0003 00 01 31", "4b53 0000 0001 0002 00 01 31",
                            "4b53 0000 0001 0003 00 ff 31", "4b53 0000 0001 0001 00",
                            "4b53 0000 0001 0000", "4b53 0000 0001 00"})
        EXPECT_FALSE(vos_parse(from_hex(bad))) << bad;
}

TEST(AvsFrame, DeciphersByRowAndFactorWhichChangeFromDatagramToDatagram)
{
    avs_key_table table;
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    const bytes datagram = text("SIP/2.0 200 OK\r\n\r\n");
    const bytes frame = from_hex("fe5a 757a 3457412731140d141d16e9f0848978666a14");
    EXPECT_EQ(avs_decrypt(frame, table), datagram);
    for (std::size_t size = 0; size < frame.size(); ++size)
        EXPECT_EQ(avs_decrypt(byte_view(frame).first(size), table), std::nullopt);

    std::set<bytes> frames;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(avs_decrypt(*frames.insert(avs_encrypt(datagram, table)).first, table), datagram);
    EXPECT_GT(frames.size(), 4U);
}

TEST(N2cFrame, SubstitutesByTheMultipliersTableAndRefusesAWrongHeader)
{
    const n2c_crypt tables = init_security_map(parse_n2c_multiplier("4000000007").value());
    const bytes frame = from_hex("0001 0007 23d95a23897cce");
    EXPECT_EQ(n2c_encrypt(text("INVITE\xFF"), tables), frame);
    EXPECT_EQ(n2c_decrypt(frame, tables), text("INVITE\xFF"));

    for (const char* bad :
         {"0002 0005 0102030405", "0001 ffff 0102030405", "0001 0004 01020304", ""})
        EXPECT_FALSE(n2c_decrypt(from_hex(bad), tables)) << bad;
}

} // namespace
} // namespace pvx::dolcan
