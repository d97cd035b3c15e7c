// The symbol table behind the back-traces, read from the program's own ELF file.
#include "common/btrace.h"

#include "common/console.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace pvx {
namespace {

using elf_header = ElfW(Ehdr);
using elf_section = ElfW(Shdr);
using elf_symbol = ElfW(Sym);

// The ElfW types have the layout of this build's word size, so only files of the same class can be
// read with them.
constexpr int native_class = sizeof(code_address) == 8 ? ELFCLASS64 : ELFCLASS32;

#ifdef __arm__
// The symbol of a Thumb function has an odd value, such as 0x8001 for code that begins at 0x8000.
// This bit is cleared to get the real start.
constexpr code_address instruction_set_bit = 1;
#else
constexpr code_address instruction_set_bit = 0;
#endif

// The range is half open: end is the first address past the function. The name is a copy, because
// the file is unmapped once the table is filled.
struct function_symbol {
    std::string name;
    code_address start;
    code_address end;
};

// Shared by the loading functions, which replace its content, and addr_to_name, which hands out
// views of its names. Those views do not outlive the next load, and there is no lock here.
std::vector<function_symbol> btrace_st;

bool refuse(std::string_view reason)
{
    print_error("%s\n", reason);
    return false;
}

// %m prints the text for errno, so this must come straight after the call that failed.
bool system_failure(std::string_view call)
{
    print_error("%s: %m\n", call);
    return false;
}

// Every offset and size from the file goes through here. If either reaches past the end, the
// reader gives an empty view, so callers test for emptiness instead of checking bounds themselves.
byte_view slice(byte_view file, std::size_t offset, std::size_t size)
{
    byte_reader in(file);
    in.skip(offset);
    return in.take(size);
}

/// The record with that index in a table; all zeros when it lies outside.
template <class Record>
Record record_at(byte_view table, std::size_t index)
{
    Record record{};
    const byte_view raw = slice(table, index * sizeof record, sizeof record);
    // Copied rather than cast, since nothing guarantees the alignment of a record inside the file.
    // The slice is either whole or empty, so no record is filled in part.
    if (!raw.empty())
        std::memcpy(&record, raw.data(), raw.size());
    return record;
}

bool btrace_check_elf(const elf_header& header)
{
    const std::pair<bool, std::string_view> tests[] = {
        {std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0, "not a valid ELF file"},
        {header.e_ident[EI_CLASS] == native_class, "file class not supported"},
        {header.e_ident[EI_DATA] != ELFDATANONE, "invalid data encoding"},
        {header.e_ident[EI_VERSION] != EV_NONE, "invalid ELF file version"},
        {header.e_type == ET_EXEC || header.e_type == ET_DYN, "not an executable ELF file"},
        {header.e_version != EV_NONE, "wrong version number in ELF file"},
        {header.e_phoff != 0, "program header not found"},
        {header.e_shoff != 0, "section header not found"},
    };
    // The first failed test gives the message. A file too short for a header arrives as all zeros
    // and is refused by the magic number.
    for (const auto& [passed, complaint] : tests) {
        if (!passed)
            return refuse(complaint);
    }
    return true;
}

std::optional<elf_section> btrace_find_symtab(byte_view sections)
{
    // The division leaves out an incomplete record at the end of the table.
    for (std::size_t i = 0; i < sections.size() / sizeof(elf_section); ++i) {
        if (const auto section = record_at<elf_section>(sections, i); section.sh_type == SHT_SYMTAB)
            return section;
    }
    return std::nullopt;
}

void btrace_fill_table(byte_view symbols, std::string_view names, code_address load_bias)
{
    btrace_st.clear();
    // Entry 0 of an ELF symbol table is reserved and names nothing.
    for (std::size_t i = 1; i < symbols.size() / sizeof(elf_symbol); ++i) {
        const auto symbol = record_at<elf_symbol>(symbols, i);
        // Undefined symbols are functions of other libraries and have no code in this file. The
        // ELF32 macro serves both classes, as the type is the low four bits of st_info in each.
        if (ELF32_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF ||
            symbol.st_name >= names.size())
            continue;
        // With a bias of 0x10000, a Thumb symbol of value 0x8001 and size 0x20 covers 0x18000 up
        // to, but not including, 0x18020.
        const code_address start = load_bias + (symbol.st_value & ~instruction_set_bit);
        const std::string_view name = split_once(names.substr(symbol.st_name), '\0').before;
        btrace_st.push_back({std::string(name), start, start + symbol.st_size});
    }
}

bool read_symbols(byte_view file, code_address load_bias)
{
    const auto header = record_at<elf_header>(file, 0);
    if (!btrace_check_elf(header))
        return false;

    // If the section table reaches past the file, this view is empty and the search below finds no
    // symbol table.
    const byte_view sections = slice(file, header.e_shoff, header.e_shnum * sizeof(elf_section));
    const auto symtab = btrace_find_symtab(sections);
    if (!symtab)
        return refuse("no symbols were associated to this file");
    // For a symbol table, sh_link is the index of the section that holds its names, so it must lie
    // inside the section table.
    if (symtab->sh_link == SHN_UNDEF || symtab->sh_link >= header.e_shnum)
        return refuse("the symbol table didn't have an associated string table, wtf??");
    const auto strtab = record_at<elf_section>(sections, symtab->sh_link);
    if (strtab.sh_type != SHT_STRTAB)
        return refuse("the associated string table for the symbol table is not valid!");
    const byte_view symbols = slice(file, symtab->sh_offset, symtab->sh_size);
    if (symbols.size() < sizeof(elf_symbol))
        return refuse("there were no symbols in the symbol table!");

    // The old table is cleared only from here on, so a file refused above leaves the earlier
    // symbols in use.
    btrace_fill_table(symbols, as_text(slice(file, strtab.sh_offset, strtab.sh_size)), load_bias);
    return true;
}

/// How far the loader moved the program, which is the first object that it lists.
code_address program_load_bias()
{
    code_address bias = 0;
    ::dl_iterate_phdr(
        [](dl_phdr_info* object, std::size_t, void* result) {
            *static_cast<code_address*>(result) = object->dlpi_addr;
            // A value other than zero ends the iteration, so the objects that follow cannot
            // overwrite the bias.
            return 1;
        },
        &bias);
    return bias;
}

} // namespace

// The descriptor stays open and remains the caller's. An empty file fails at mmap, which does not
// accept a length of zero.
bool btrace_load_symbols(int fd, code_address load_bias)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return system_failure("fstat");
    const auto size = static_cast<std::size_t>(status.st_size);
    auto* file = static_cast<std::uint8_t*>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
    if (file == MAP_FAILED)
        return system_failure("mmap");

    const bool loaded = read_symbols({file, size}, load_bias);
    // A failed munmap gives false even when the symbols were read, and they stay in the table.
    return ::munmap(file, size) == 0 ? loaded : system_failure("munmap");
}

bool btrace_init()
{
    std::string path(PATH_MAX, '\0');
    const auto length =
        ::readlink(format("/proc/%u/exe", ::getpid()).c_str(), path.data(), path.size());
    if (length < 0)
        return system_failure("readlink");
    // readlink writes no terminating NUL and returns the length, so the string is cut to it here.
    path.resize(length);

    const unique_fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return refuse(format(" couldn't open \"%s\"", path));
    return btrace_load_symbols(file.get(), program_load_bias());
}

std::optional<std::string_view> addr_to_name(code_address address)
{
    // The first match in table order wins, so of two names for the same code the earlier symbol is
    // given. A symbol of size zero has start equal to end and matches no address.
    const auto symbol = std::ranges::find_if(btrace_st, [&](const function_symbol& candidate) {
        return candidate.start <= address && address < candidate.end;
    });
    if (symbol == btrace_st.end())
        return std::nullopt;
    return symbol->name;
}

} // namespace pvx
