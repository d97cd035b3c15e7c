// A door is one way by which outside bytes reach a program. A fuzzer holds all the doors of its
// program and feeds the one that PVX_DOOR names.
#pragma once

#include <string_view>

namespace pvx::test {

/// Defining one at namespace scope adds it to the fuzzer. Nothing may last from input to input.
struct door {
    using entry = void (*)(std::string_view input);

    door(std::string_view name, entry feed);
};

/// Unless the condition holds, the input counts as one that has crashed the program.
void require(bool condition, std::string_view complaint);

} // namespace pvx::test
