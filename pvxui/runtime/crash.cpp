#include "runtime/crash.h"

#include "common/btrace.h"
#include "common/descriptor.h"

#include <array>
#include <charconv>
#include <csignal>
#include <ucontext.h>
#include <unistd.h>

namespace pvx::ui {
namespace {

struct crash_kind {
    int signal;
    std::string_view reason;
};

constexpr crash_kind crash_kinds[] = {
    {SIGILL, "Illegal instruction\n"},
    {SIGSEGV, "Sigment fault\n"},
    {SIGABRT, "Aborted\n"},
    {SIGBUS, "Bus error\n"},
};

constexpr std::size_t max_frames = 20;
constexpr std::size_t address_digits = 8;

// The handler's own stack, since the crash may be that the usual one has run out.
std::array<std::byte, 64 * 1024> crash_stack;

code_address program_counter(const ucontext_t& context)
{
#if defined(__arm__)
    return context.uc_mcontext.arm_pc;
#elif defined(__aarch64__)
    return context.uc_mcontext.pc;
#elif defined(__x86_64__)
    return context.uc_mcontext.gregs[REG_RIP];
#else
#error "The crash report does not know this processor's program counter."
#endif
}

void report(std::string_view text)
{
    write_message(STDERR_FILENO, text);
}

/// Without format, which allocates.
void report_number(std::uintptr_t value, int base, std::size_t min_digits)
{
    std::array<char, 24> digits;
    const std::string_view text(digits.data(),
                                std::to_chars(digits.begin(), digits.end(), value, base).ptr);
    for (std::size_t count = text.size(); count < min_digits; ++count)
        report("0");
    report(text);
}

void crash_signal_handler(int signal, siginfo_t* /*info*/, void* context)
{
    report("sighandler: ");
    for (const crash_kind& kind : crash_kinds) {
        if (kind.signal == signal)
            report(kind.reason);
    }

    std::array<code_address, max_frames> frames{
        program_counter(*static_cast<ucontext_t*>(context))};
    const std::size_t count = 1 + btrace_from(frames[0], std::span(frames).subspan(1));
    for (std::size_t number = 0; number < count; ++number) {
        report("#");
        report_number(number, 10, 1);
        report(": 0x");
        report_number(frames[number], 16, address_digits);
        report("\n");
    }
    ::kill(::getpid(), signal);
}

} // namespace

void signal_handler_init()
{
    // The unwinder sets itself up at its first walk, under a lock and perhaps with the loader's
    // help. A crash inside the loader or malloc must not wait for that, so the first walk is here.
    std::array<code_address, 1> first_walk;
    btrace(first_walk);

    stack_t stack{};
    stack.ss_sp = crash_stack.data();
    stack.ss_size = crash_stack.size();
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = crash_signal_handler;
    action.sa_flags = static_cast<int>(SA_SIGINFO | SA_RESETHAND | SA_ONSTACK);
    for (const crash_kind& kind : crash_kinds)
        ::sigaction(kind.signal, &action, nullptr);
}

} // namespace pvx::ui
