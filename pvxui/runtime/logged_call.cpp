#include "runtime/logged_call.h"

#include "common/console.h"

namespace pvx::ui {
namespace {

const logged_call* innermost = nullptr;

} // namespace

logged_call::logged_call(std::string_view callback_name, std::uintptr_t callback_address)
    : name(callback_name), address(callback_address), outer(std::exchange(innermost, this))
{
}

logged_call::~logged_call()
{
    innermost = outer;
}

void __debug_dump_logged_call_stack()
{
    print_error("Logged Call Stack\n");
    int number = 0;
    for (const logged_call* call = innermost; call; call = call->outer)
        print_error("\t%d: %s[%p]\n", number++, call->name.empty() ? "???" : call->name,
                    call->address);
}

} // namespace pvx::ui
