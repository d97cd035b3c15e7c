/*
 * Checks how caller text is split and how call records and dial lists are exchanged with an
 * external tool. The tool is replaced by a shell script that appends its arguments to a file, so
 * the tests see which runs were requested and in what order.
 */
#include "phone/records.h"

#include "tests/support/temp_root.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

namespace pvx::ui {
namespace {

TEST(CallerText, SplitsIntoBoundedNumberAndName)
{
    // The first comma separates, so later ones belong to the name. An empty name becomes GUEST,
    // but an empty number gives UNKNOWN even when a name is there. Each part is cut to 127
    // characters.
    const struct {
        std::string text, num, name;
    } cases[] = {
        {"200,Doe, Jo)", "200", "Doe, Jo"},
        {"200,)", "200", "GUEST"},
        {"200)", "200", "GUEST"},
        {",Bob)", "", "UNKNOWN"},
        {std::string(200, '1') + "," + std::string(200, 'n'), std::string(127, '1'),
         std::string(127, 'n')},
    };
    for (const auto& [text, num, name] : cases) {
        EXPECT_EQ(get_callinfo(text).num, num);
        EXPECT_EQ(get_callinfo(text).name, name);
    }
}

struct RecordTool : testing::Test {
    RecordTool()
    {
        root.write("/sbin/registry", "#!/bin/sh\necho \"$*\" >>\"$PVX_ROOT/tmp/runs\"\n");
        ::chmod(root.path("/sbin/registry").c_str(), 0700);
    }

    test::temp_root root;
};

TEST_F(RecordTool, GetsTheFirstCallOfEachKindAndThenEveryThird)
{
    // Each kind has its own count: outgoing calls 0 and 3 run the tool, incoming call 0 does, and
    // calls 1 and 2 of either kind do not.
    call_record_counters counters;
    for (int call = 0; call < 4; ++call) {
        write_call_record(counters, call_record_type::outgoing);
        if (call < 3)
            write_call_record(counters, call_record_type::incoming);
    }
    EXPECT_EQ(root.read("/tmp/runs"), "-f -w call_out /tmp/call_out\n"
                                      "-f -w call_in /tmp/call_in\n"
                                      "-f -w call_out /tmp/call_out\n");
}

TEST_F(RecordTool, IsAskedOnlyForListsThatAreMissing)
{
    EXPECT_EQ(get_memdial_number("M1"), std::nullopt);
    get_phone_record();

    root.write("/tmp/phonebook", "");
    // M10 must not match M1, blanks and the trailing comment are stripped, the first M1 wins over
    // the later one, and M2 without a value reads as empty.
    root.write("/tmp/record", "# M1=0\nM10=7\n \tM1 = 555 12 # home\nM1=9\nM2\n");
    get_phone_record();
    EXPECT_EQ(get_memdial_number("M1"), "555 12");
    EXPECT_EQ(get_memdial_number("M2"), "");
    EXPECT_EQ(root.read("/tmp/runs"), "fastdial /tmp/record\n-f -r phonebook /tmp/phonebook\n");
}

} // namespace
} // namespace pvx::ui
