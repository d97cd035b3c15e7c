#include "common/btrace.h"

#include <unwind.h>

namespace pvx {
namespace {

struct stack_walk {
    std::span<code_address> out;
    code_address start;  // frames are passed over until this address comes up
    bool includes_start; // whether that frame itself is wanted
    bool started = false;
    std::size_t count = 0;
};

_Unwind_Reason_Code visit_frame(_Unwind_Context* context, void* argument)
{
    auto& walk = *static_cast<stack_walk*>(argument);
    const code_address address = _Unwind_GetIP(context);
    if (address == 0 || walk.count == walk.out.size())
        return _URC_END_OF_STACK;

    // On ARM the lowest bit of an address only tells the instruction set.
    const bool is_start = !walk.started && (address | 1) == (walk.start | 1);
    if (walk.started || (is_start && walk.includes_start))
        walk.out[walk.count++] = address;
    walk.started = walk.started || is_start;
    return _URC_NO_REASON;
}

std::size_t walk_stack(stack_walk walk)
{
    _Unwind_Backtrace(visit_frame, &walk);
    return walk.count;
}

} // namespace

[[gnu::noinline]] std::size_t btrace(std::span<code_address> addresses)
{
    return walk_stack(
        {addresses, reinterpret_cast<code_address>(__builtin_return_address(0)), true});
}

std::size_t btrace_from(code_address interrupted_at, std::span<code_address> addresses)
{
    return walk_stack({addresses, interrupted_at, false});
}

[[gnu::noinline]] std::vector<std::string_view> btrace_symbols(std::size_t depth)
{
    std::vector<code_address> addresses(depth);
    addresses.resize(
        walk_stack({addresses, reinterpret_cast<code_address>(__builtin_return_address(0)), true}));

    std::vector<std::string_view> names;
    names.reserve(addresses.size());
    // A return address may lie just past its function, when that ends with a call.
    for (code_address address : addresses)
        names.push_back(addr_to_name(address - 1).value_or("????"));
    return names;
}

} // namespace pvx
