#include "kernel/klist.h"
#include "kernel/log.h"
#include "kernel/object.h"
#include "kernel/state.h"

#include <gmock/gmock.h>

namespace pvx::dolcan {
namespace {

using testing::ElementsAre;

TEST(Objects, FindThemselvesOrTheirNearestAncestorByName)
{
    struct node : obj_header {
        using obj_header::obj_header;
    };
    node root("app", nullptr);
    node leaf("line", &root);
    EXPECT_EQ(obj_find_parent(&leaf, "APP"), &root);
    EXPECT_EQ(obj_find_parent(&leaf, "line"), &leaf);
    EXPECT_EQ(obj_find_parent(&root, "line"), nullptr);
}

TEST(List, KeepsEqualElementsInArrivalOrderAndHandsThemBack)
{
    struct more_tens {
        bool operator()(int a, int b) const { return a / 10 > b / 10; }
    };
    klist<int, more_tens> list;
    for (int value : {11, 30, 12, 20, 10})
        klist_insert(list, std::make_unique<int>(value));
    std::vector<int> seen;
    EXPECT_FALSE(klist_do(list, [&](int value) { return seen.emplace_back(value) != 12; }));
    EXPECT_THAT(seen, ElementsAre(30, 20, 11, 12));

    EXPECT_EQ(*klist_next(list, *klist_first(list)), 20);
    EXPECT_EQ(klist_next(list, *klist_last(list)), nullptr);
    EXPECT_EQ(klist_next(list, seen[0]), nullptr);
    EXPECT_EQ(*klist_pop_back(list), 10);
    klist_empty(list);
    EXPECT_EQ(klist_pop(list), nullptr);
}

struct machine {
    using state_type = char;
    using event_type = std::string_view;

    char state = 'A';
    std::string reported;
};

int raise_inner(machine& m);

constexpr state_op<machine> ops[] = {
    {"inner", [](machine&) { return 0; }, 'B'},
    {"outer", raise_inner, 'C'},
    {"refused", [](machine& m) { return raise_inner(m) + 1; }, 'D'},
};
constexpr state_entry<machine> table[] = {{'A', {}}, {'A', ops}};
constexpr state_handle<machine> handle{table, [](machine& m) { m.reported += m.state; }};

int raise_inner(machine& m)
{
    state_proc_event(handle, "inner", m);
    return 0;
}

TEST(StateEngine, TheRowDecidesUnlessItsHandlerRefuses)
{
    const std::tuple<std::string_view, bool, char, std::string_view> cases[] = {
        {"outer", true, 'C', "BC"}, {"refused", false, 'B', "B"}, {"unknown", false, 'A', ""}};
    for (const auto& [event, accepted, state, reported] : cases) {
        machine m;
        EXPECT_EQ(state_proc_event(handle, event, m), accepted) << event;
        EXPECT_EQ(m.state, state) << event;
        EXPECT_EQ(m.reported, reported) << event;
    }
}

TEST(Log, NamesTheCallersPlaceAndKeepsErrno)
{
    testing::internal::CaptureStderr();
    errno = EPIPE;
    const int line = __LINE__ + 1;
    log_info("send error:%m");
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        format("\033[1;32mobjects_test.cpp:%d:TestBody():\033[0msend error:Broken pipe\n", line));
}

} // namespace
} // namespace pvx::dolcan
