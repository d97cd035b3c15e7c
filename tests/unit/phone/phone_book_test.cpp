/*
 * Drives the phone book through its public calls and compares the outcome with the raw bytes of
 * the file. The fixture creates a book of 200 entries in a temporary root, and the tests read the
 * file back whole, or patch single bytes to damage it. The header links two chains of records by
 * number, one of used and one of free entries, so adding and deleting move a record from one chain
 * to the other.
 */
#include "phone/phone_book.h"

#include "common/bytes.h"
#include "tests/support/temp_root.h"

#include <csignal>
#include <gmock/gmock.h>
#include <sys/resource.h>

namespace pvx::ui {
namespace {

constexpr auto path = phonebook_path;

struct PhoneBook : testing::Test {
    // The member root is constructed before this body runs, so the book is created inside the
    // temporary tree.
    PhoneBook() { EXPECT_TRUE(init_phonebook(path, 200)); }

    static bool add(int number) { return add_item(path, {.number = std::to_string(number)}); }

    std::string file() const { return root.read(path).value(); }
    std::string hex(std::size_t at, std::size_t size) const
    {
        return to_hex(as_bytes(file().substr(at, size)));
    }
    void patch(std::size_t at, char value) const
    {
        std::string content = file();
        content[at] = value;
        root.write(path, content);
    }

    test::temp_root root;
};

TEST_F(PhoneBook, KeepsTheFileFormat)
{
    // One header and 200 entries of 256 bytes each: 201 * 256 = 51456. Entry n therefore starts at
    // n * 256.
    ASSERT_EQ(file().size(), 51456U);
    EXPECT_EQ(hex(0, 14), "50484e424f4f4b00"
                          "000000000100");
    EXPECT_EQ(hex(200 * 256, 8), "00000000c8000000");

    const std::string name(32, 'N');
    ASSERT_TRUE(add(100));
    ASSERT_TRUE(add_item(path, {"200", name, "201", "202", "note"}));
    // Little-endian 16-bit values: 2 entries, the used chain starts at record 2, the free chain at
    // record 3. A new entry goes to the front, so record 2 links on to record 1.
    EXPECT_EQ(hex(8, 6), "020002000300");
    EXPECT_EQ(hex(512, 8), "0100000002000100");
    // A name of the full 32 bytes has no terminator, and the number follows directly; reading the
    // name must stop at its width.
    EXPECT_EQ(file().substr(512 + 8, 35), name + "200");
    EXPECT_EQ(file().substr(512 + 104, 3), "202");
    EXPECT_EQ(file().substr(512 + 136, 4), "note");
    EXPECT_EQ(get_name_by_num("200"), name);
    EXPECT_EQ(get_name_by_num("100"), "100");
    EXPECT_EQ(get_name_by_num("20"), std::nullopt);

    // The entry is still found under 200 afterwards, so an empty number in an edit keeps the
    // stored one.
    ASSERT_TRUE(edit_item(path, 2, {.name = "Bo"}));
    EXPECT_EQ(get_name_by_num("200"), "Bo");
    ASSERT_TRUE(delete_by_no(path, 2));
    EXPECT_EQ(hex(8, 6), "010001000200");
    EXPECT_EQ(hex(512, 256), "0000000002000300" + std::string(2 * 248, '0'));
}

TEST_F(PhoneBook, ReachesAndDeletesAllTwoHundredEntries)
{
    for (int number = 1; number <= 200; ++number)
        ASSERT_TRUE(add(number));
    EXPECT_FALSE(add(201));
    // This index is a position in the chain, newest first, whereas delete_by_no and get_item take
    // the record number.
    EXPECT_EQ(get_number_by_index(1), "200");
    EXPECT_EQ(get_number_by_index(200), "1");

    ASSERT_TRUE(delete_by_no(path, 2));
    EXPECT_EQ(get_number_by_index(199), "1");
    EXPECT_EQ(get_number_by_index(200), std::nullopt);
    EXPECT_TRUE(add(201));
    EXPECT_EQ(get_item(path, 2)->number, "201");
}

TEST_F(PhoneBook, ARefusedOrInterruptedChangeLeavesTheFileAsItWas)
{
    ASSERT_TRUE(add(1));
    const std::string before = file();
    EXPECT_FALSE(add_item(path, {"2", std::string(33, 'N')}));
    EXPECT_FALSE(add_item(path, {.name = "no number"}));
    // Record 0 is the header, 2 is still free, and -1 and 201 lie outside the book.
    for (int index : {-1, 0, 2, 201}) {
        EXPECT_FALSE(edit_item(path, index, {.name = "x"})) << index;
        EXPECT_FALSE(delete_by_no(path, index)) << index;
    }

    // The storage fails after the header has been written.
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    // Only the soft limit drops to 256 bytes, so it can be raised again; SIGXFSZ must be ignored
    // or the write past the limit would kill the test.
    const rlimit one_record{256, usual.rlim_max};
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &one_record);
    const bool added = add(2);
    setrlimit(RLIMIT_FSIZE, &usual);
    EXPECT_FALSE(added);
    EXPECT_EQ(file(), before);
}

TEST_F(PhoneBook, ALoopingChainEndsTheWalk)
{
    ASSERT_TRUE(add(1) && add(2));
    // Record 1 now links back to record 2, giving 2, 1, 2 and so on; an unbounded search for a
    // missing number would not return.
    patch(256 + 6, 2);
    EXPECT_EQ(get_name_by_num("3"), std::nullopt);
    EXPECT_EQ(get_number_by_index(3), std::nullopt);
    EXPECT_EQ(get_number_by_index(0), std::nullopt);
}

TEST_F(PhoneBook, OnlyADamagedFileIsRebuiltAndItIsKept)
{
    ASSERT_TRUE(add(1));
    ASSERT_TRUE(init_phonebook(path, 200));
    EXPECT_EQ(get_name_by_num("1"), "1");

    // The low byte stays 1, so the value is 1 + 1 * 256 = 257, beyond the last record, 200.
    patch(11, 1); // first_used becomes 257
    const std::string damaged = file();
    ASSERT_TRUE(init_phonebook(path, 200));
    EXPECT_EQ(hex(8, 6), "000000000100");
    EXPECT_EQ(root.read(std::string(path) + ".damaged"), damaged);
}

} // namespace
} // namespace pvx::ui
