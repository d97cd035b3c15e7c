#include "common/random.h"

#include "common/console.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>

namespace pvx {
namespace {

ssize_t read_random(byte_span out)
{
    const ssize_t count = ::getrandom(out.data(), out.size(), GRND_NONBLOCK);
    if (count >= 0)
        return count;
    // An old kernel, or a board so soon after booting that getrandom would keep it from ringing.
    const unique_fd source(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    return source ? ::read(source.get(), out.data(), out.size()) : -1;
}

} // namespace

void random_fill(byte_span out)
{
    while (!out.empty()) {
        const ssize_t count = retry_interrupted([&] { return read_random(out); });
        if (count <= 0) {
            print_error("no source of random numbers: %m\n");
            std::abort();
        }
        out = out.subspan(count);
    }
}

std::uint32_t random_u32()
{
    std::array<std::uint8_t, 4> raw;
    random_fill(raw);
    return byte_reader(raw).le32();
}

} // namespace pvx
