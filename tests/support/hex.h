// Bytes as a test writes them down.
#pragma once

#include "common/bytes.h"
#include "common/text.h"

namespace pvx::test {

/// Two digits for each byte; blanks between the bytes are for the reader.
inline bytes from_hex(std::string_view text)
{
    bytes result;
    for (std::string_view digits : words(text)) {
        for (; !digits.empty(); digits.remove_prefix(2))
            result.push_back(static_cast<std::uint8_t>(
                std::stoi(std::string(digits.substr(0, 2)), nullptr, 16)));
    }
    return result;
}

} // namespace pvx::test
