// Back-traces: the return addresses of the running code, and the names of their functions from the
// program's own symbol table. The stack is walked with the unwind tables, which works for every
// frame layout and through signal handlers and libraries built without frame pointers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pvx {

using code_address = std::uintptr_t;

/// Fills the buffer with the calling chain, beginning in the function that calls this one, and
/// returns the count.
std::size_t btrace(std::span<code_address> addresses);

/// For signal handlers: the callers of the code that was interrupted at the given address.
/// Allocates nothing.
std::size_t btrace_from(code_address interrupted_at, std::span<code_address> addresses);

/// Loads the function symbols of the running program; failures are told on standard error.
bool btrace_init();

/// The same for any ELF file of this machine's kind whose code lies `load_bias` above its symbols.
bool btrace_load_symbols(int fd, code_address load_bias);

/// The (mangled) name of the function that holds the address; nothing before btrace_init.
std::optional<std::string_view> addr_to_name(code_address address);

/// The names of at most `depth` functions of the calling chain, "????" where there is none.
std::vector<std::string_view> btrace_symbols(std::size_t depth);

} // namespace pvx
