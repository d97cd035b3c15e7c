#include "common/console.h"

#include <csignal>
#include <cstdlib>

namespace pvx {
namespace {

// Above this much a message is not kept waiting.
constexpr std::size_t page_size = 16 * 1024;

bool gathering = false;
std::string gathered;

void write_gathered()
{
    if (gathered.empty())
        return;
    write_message(STDERR_FILENO, gathered);
    gathered.clear();
}

/// What was gathered last is what tells why the program crashed.
void flush_and_die(int number)
{
    const int error = errno;
    write_all(STDERR_FILENO, as_bytes(gathered));
    errno = error;
    std::raise(number); // the handler is gone by now, so this ends the program
}

} // namespace

void gather_standard_error()
{
    if (std::exchange(gathering, true))
        return;
    gathered.reserve(page_size);
    before_each_wait(flush_standard_error); // nothing stays unwritten while the program waits
    std::atexit(flush_standard_error);
    // A handler that is already there, a sanitizer's, reports more than this one could.
    for (const int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        struct sigaction action {};
        if (::sigaction(number, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
            action.sa_handler = flush_and_die;
            action.sa_flags = SA_RESETHAND | SA_NODEFER;
            ::sigaction(number, &action, nullptr);
        }
    }
}

void flush_standard_error()
{
    write_gathered();
}

void write_error(std::string_view text)
{
    if (!gathering)
        return write_message(STDERR_FILENO, text);
    gathered += text;
    if (gathered.size() >= page_size)
        write_gathered();
}

} // namespace pvx
