// Small string routines: 16-bit texts, a quick comparison, a hash and the Internet checksum.
#pragma once

#include "common/bytes.h"

#include <optional>

namespace pvx::ui {

// A 16-bit text ends at its first zero unit, or else at the end of the view.

std::size_t strlen16bit(std::u16string_view text);
std::u16string strdup16bit(std::u16string_view text);

/// Copies the text and a zero unit; false, and nothing copied, when they do not fit.
bool strcpy16bit(std::span<char16_t> destination, std::u16string_view source);

/// The difference of the first pair of unequal units; 0 for equal texts.
int strcmp16bit(std::u16string_view a, std::u16string_view b);

/// Widens each byte to a unit.
std::u16string strto16bit(std::string_view text);

/// Zero for equal texts that are not empty. Looks first where texts most often differ.
int qnstrcmp(std::string_view a, std::string_view b);

/// The r5 hash of at most `most` characters.
std::uint32_t r5_hash(std::string_view text, std::size_t most = std::string_view::npos);

/// A copy of at most `most` characters, up to the first NUL.
std::string strndup(std::string_view text, std::size_t most);

/// The checksum of RFC 1071, in the byte order in which the host has to store it.
std::uint16_t in_chksum(byte_view data);

} // namespace pvx::ui
