#include "app/command_line.h"
#include "app/timer_settings.h"
#include "common/format.h"
#include "model/settings.h"
#include "sipstack/stack_settings.h"
#include "tests/support/temp_root.h"

#include <gtest/gtest.h>

namespace pvx::dolcan {
namespace {

app_config parse(std::string_view command_line)
{
    settings = {};
    std::vector<std::string> texts{"dolcan"};
    for (std::string_view word : words(command_line))
        texts.emplace_back(word);
    std::vector<char*> arguments;
    for (std::string& text : texts)
        arguments.push_back(text.data());
    return parse_cmd(arguments);
}

TEST(CommandLine, LaterOptionsWinAndUnknownOnesAreSkipped)
{
    const app_config config = parse(
        "-u 1 --u1=100 --bogus -Z --u3 300 --p3 pw -s a:5070 --relay-port 1080 --nowait --lport");
    EXPECT_EQ(config.numbers[0].user_id, "100");
    EXPECT_EQ(config.numbers[1].user_id, std::nullopt);
    EXPECT_EQ(config.numbers[2].password, "pw");
    EXPECT_EQ(config.server, "a:5070");
    EXPECT_EQ(config.relay_port, 1080U);
    EXPECT_EQ(config.local_port, std::nullopt);
    EXPECT_FALSE(settings.gi_is_waiting);
}

TEST(CommandLine, OptionsWithRulesOfTheirOwn)
{
    parse("--dtmf 95 --rereg-inval 0 --agent= --pmode 2 --tos 0xb8 -r 0 --music-on-hold 0");
    EXPECT_EQ(settings.gi_dtmf_pt, 101);
    EXPECT_EQ(settings.gi_register_retry_interval, 10s);
    EXPECT_EQ(settings.gi_tos, 184);
    EXPECT_FALSE(settings.gi_user_agent || settings.gi_reg_send_star ||
                 settings.gi_disable_route_field || settings.gi_lc_music_on_hold);

    parse("--dtmf 96 --rereg-inval 3 --agent=a --pmode 1 -r 0x10 --auto-idle 1500");
    EXPECT_EQ(settings.gi_dtmf_pt, 96);
    EXPECT_EQ(settings.gi_register_retry_interval, 3s);
    EXPECT_EQ(settings.gi_auto_idle, 1500ms);
    EXPECT_TRUE(settings.gi_user_agent && settings.gi_reg_send_star &&
                settings.gi_disable_route_field);
}

TEST(CommandLine, ChoosesWhereSettingsComeFrom)
{
    const test::temp_root root;
    root.write("/etc/syscfg", "SIP_PROXY=store\n");
    ::setenv("SIP_PROXY", "environment", 1);
    parse("");
    EXPECT_EQ(getcfg("SIP_PROXY"), std::nullopt);
    parse("--envcfg");
    EXPECT_EQ(getcfg("SIP_PROXY"), "environment");
    parse("--syscfg");
    EXPECT_EQ(getcfg("SIP_PROXY"), "store");
    ::unsetenv("SIP_PROXY");
}

TEST(StoredTimes, OutOfRangeGivesTheFallbackAndEmptyChangesNothing)
{
    const std::tuple<const char*, const milliseconds*, milliseconds> cases[] = {
        {"RETRANSMIT_T1=0x100", &stack_settings.retransmit_t1, 256ms},
        {"RETRANSMIT_T1=199", &stack_settings.retransmit_t1, 500ms},
        {"RETRANSMIT_T2=8000", &stack_settings.retransmit_t2, 8s},
        {"INVITE_TS_EXP=", &stack_settings.invite_ts_exp, 32s},
        {"INVITE_TS_EXP=4", &stack_settings.invite_ts_exp, 180s},
        {"NON_INVITE_TS_EXP=2", &stack_settings.non_invite_ts_exp, 2s},
        {"UNANSWER_EXP=600", &settings.unanswer_exp, 600s},
        {"UNANSWER_EXP=700", &settings.unanswer_exp, 32s},
        {"UNANSWER_EXP=4295027", &settings.unanswer_exp, 32s}, // 59.7 s where 32 bits wrap
        {"UNANSWER_FW_EXP=60", &settings.unanswer_fw_exp, 60s},
        {"CALLEE_UNANSWER_EXP=15", &settings.gi_caller_drop_call_exp, 0s},
        {"CALLEE_UNANSWER_EXP=16", &settings.gi_caller_drop_call_exp, 16s},
    };
    for (const auto& [stored, setting, expected] : cases) {
        const test::temp_root root;
        root.write("/etc/syscfg", stored);
        settings = {};
        stack_settings = {};
        set_osip_default_value();
        EXPECT_EQ(*setting, expected) << stored;
    }
}

} // namespace
} // namespace pvx::dolcan
