/*
 * Pins the exact results of the text, hash and checksum helpers and the layout of the memory pool.
 * The expected values include signs, carries and block limits, so a rewrite that merely looks
 * equivalent will show up here.
 */
#include "runtime/strings.h"

#include "runtime/memblk.h"

#include <bit>
#include <gmock/gmock.h>

namespace pvx::ui {
namespace {

using namespace std::string_view_literals;

TEST(Strings, SixteenBitTextsEndAtTheirZeroUnit)
{
    EXPECT_EQ(strto16bit("a\xE9"), u"a\u00E9");
    EXPECT_EQ(strlen16bit(u"ab\0c"sv), 2U);
    EXPECT_EQ(strcmp16bit(u"ab\0c"sv, u"ab"), 0);
    // Units compare as unsigned, 0xFF00 - 0x0001; a text that ends first counts as zero, hence
    // -'b' below.
    EXPECT_EQ(strcmp16bit(u"a\uFF00", u"a\u0001"), 0xFEFF);
    EXPECT_EQ(strcmp16bit(u"a", u"ab"), -'b');

    std::array<char16_t, 3> room{1, 1, 1};
    EXPECT_FALSE(strcpy16bit(room, u"abc"));
    EXPECT_TRUE(strcpy16bit(room, u"ab"));
    EXPECT_THAT(room, testing::ElementsAre(u'a', u'b', 0));
}

TEST(Strings, QuickComparisonMissesNoDifference)
{
    EXPECT_EQ(qnstrcmp("abcde", "abcde"), 0);
    EXPECT_EQ(qnstrcmp("abcde", "ab"), 3);
    // Zero means equal, except that two empty texts give -1.
    EXPECT_EQ(qnstrcmp("", ""), -1);
    for (const char* other : {"Xbcde", "aXcde", "abXde", "abcXe", "abcdX"})
        EXPECT_NE(qnstrcmp("abcde", other), 0) << other;
}

TEST(Strings, HashTakesCharactersAsSigned)
{
    // For 'a', 97: (97 * 16 + 97 / 16) * 11 = (1552 + 6) * 11 = 17138. The byte FF counts as -1,
    // whose shifts give -16 and -1.
    EXPECT_EQ(r5_hash("ab", 1), 17138U);
    EXPECT_EQ(r5_hash("ab"), (17138U + 98 * 16 + 6) * 11);
    EXPECT_EQ(r5_hash("\xFF"), static_cast<std::uint32_t>((-16 - 1) * 11));
}

TEST(Strings, InternetChecksumInWireOrder)
{
    const auto on_the_wire = [](const bytes& data) {
        return to_hex(std::bit_cast<std::array<std::uint8_t, 2>>(in_chksum(data)));
    };
    EXPECT_EQ(on_the_wire({0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}), "220d"); // RFC 1071
    // An odd last byte is padded with zero: 4500 + 0100 = 4600, whose complement is b9ff.
    EXPECT_EQ(on_the_wire({0x45, 0x00, 0x01}), "b9ff");
}

TEST(Pool, FillsItsBlocksBeforeItTakesNewOnes)
{
    memblk pool;
    const auto block_count = [&] { return std::ranges::distance(pool.blocks); };
    const byte_span first = memblk_alloc(pool, 10);
    EXPECT_EQ(memblk_alloc(pool, 4088).size(), 4088U);
    EXPECT_EQ(memblk_alloc(pool, 4092).size(), 4092U);
    // The 10 bytes occupy 12, and this request lands right behind them, since the larger two went
    // to a second block. With 12 + 4072 and 4088 + 4092 bytes both blocks are full, so one more
    // byte needs a third.
    EXPECT_EQ(memblk_alloc(pool, 4072).data(), first.data() + 12);
    EXPECT_EQ(block_count(), 2);
    memblk_alloc(pool, 1);
    EXPECT_EQ(block_count(), 3);
    EXPECT_DEATH(memblk_alloc(pool, 65529), "maximun limit\\(65528\\)");
}

} // namespace
} // namespace pvx::ui
