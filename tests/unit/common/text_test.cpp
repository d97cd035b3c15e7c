#include "common/bytes.h"
#include "common/format.h"

#include <climits>
#include <gtest/gtest.h>

namespace pvx {
namespace {

TEST(Format, WritesWhatPrintfWould)
{
    EXPECT_EQ(format("%s|%5s|%-5s|%.2s", std::string("a"), "b", "c", "def"), "a|    b|c    |de");
    EXPECT_EQ(format("%d %ld %u %03d %02d %.3d", -7, LLONG_MIN, -1, -7, 123, 5),
              "-7 -9223372036854775808 4294967295 -07 123 005");
    EXPECT_EQ(format("%04x %02X %c 100%%", 0xE6, char(-2), 'k'), "00e6 FE k 100%");
    EXPECT_EQ(format("%-4d|%3c|%5.3d|%-6x|", -5, 'x', 7, 255U), "-5  |  x|  007|ff    |");
    errno = ENOENT;
    EXPECT_EQ(format("open: %m"), "open: No such file or directory");
}

TEST(Format, ABadTranslationDoesNoHarm)
{
    EXPECT_EQ(format_unchecked("%s %d %s%n %", 1, "two"), "1 two  ");
    EXPECT_LE(format_unchecked("%99999999999999999999d", 1).size(), 1024U);
}

TEST(Numbers, ReadAsInCButNeverOverflow)
{
    EXPECT_EQ(to_int(" -12x"), -12);
    EXPECT_EQ(to_int("99999999999999999999999"), INT_MAX);
    EXPECT_EQ(to_unsigned("0x100"), 256U);
    EXPECT_EQ(to_unsigned("010"), 8U);
    EXPECT_EQ(to_unsigned("4294967297"), UINT_MAX);
}

TEST(Bytes, AShortReadSpoilsTheReaderForGood)
{
    const bytes data = byte_writer().be16(0x0102).le32(0x06050403).padded_text("abcd", 3).take();
    EXPECT_EQ(to_hex(data), "010203040506616200");

    byte_reader in(data);
    EXPECT_EQ(in.be32(), 0x01020304U);
    EXPECT_EQ(in.le16(), 0x0605);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.le32(), 0U);
    EXPECT_EQ(in.u8(), 0);
    EXPECT_FALSE(in.ok());
}

} // namespace
} // namespace pvx
