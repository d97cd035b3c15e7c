/*
 * Mixes and converts samples, moves frames to and from a pipe or file as 16-bit little-endian
 * samples, and makes and recognises key tones with spandsp. sound_file calls reopen() before each
 * transfer, so a replaced file is noticed at the next frame, and a path that cannot be opened
 * costs sound rather than raising an error.
 */
#include "sim/gateway/sound.h"

#include "sim/base/root.h"

#include <algorithm>
#include <spandsp.h>
#include <unistd.h>

namespace pvx::sim {

void mix_into(frame& sum, const frame& part)
{
    // The sum is formed as int: 30000 + 10000 gives 40000, which saturate() holds at 32767 where
    // 16 bits would wrap round to a negative sample.
    std::ranges::transform(sum, part, sum.begin(), [](int a, int b) { return saturate(a + b); });
}

std::uint8_t compress(law kind, std::int16_t sample)
{
    return kind == law::ulaw ? linear_to_ulaw(sample) : linear_to_alaw(sample);
}

std::int16_t expand(law kind, std::uint8_t code)
{
    return kind == law::ulaw ? ulaw_to_linear(code) : alaw_to_linear(code);
}

// Without O_NONBLOCK, opening or reading a pipe with no partner could stall the caller.
sound_file::sound_file(std::string_view path, int flags) : path_(path), flags_(flags | O_NONBLOCK)
{
    make_pipe(path);
}

bool sound_file::reopen()
{
    const auto status = file_status(path_);
    if (!status)
        fd_.reset();
    else if (!fd_ || status->st_ino != inode_) {
        // Another inode means another file at the same path, and a partial frame from the old one
        // must not be joined to it.
        fd_ = open_file(path_, flags_);
        inode_ = status->st_ino;
        unread_.clear();
    }
    return static_cast<bool>(fd_);
}

frame sound_file::read()
{
    frame sound{};
    if (!reopen())
        return sound;

    // The second attempt is for a file that ends within this frame.
    for (int attempt = 0; attempt < 2 && unread_.size() < sizeof sound; ++attempt) {
        // A file of 400 bytes gives 320, then its last 80 and 240 from the start again. On a pipe
        // the seek has no effect, and a partial frame waits in unread_.
        if (attempt > 0)
            ::lseek(fd_.get(), 0, SEEK_SET);
        bytes more(sizeof sound - unread_.size());
        const ssize_t count = ::read(fd_.get(), more.data(), more.size());
        unread_.insert(unread_.end(), more.begin(), more.begin() + std::max<ssize_t>(count, 0));
    }
    if (unread_.size() == sizeof sound) {
        byte_reader in(unread_);
        std::ranges::generate(sound, [&] { return static_cast<std::int16_t>(in.le16()); });
        unread_.clear();
    }
    return sound;
}

void sound_file::write(const frame& sound)
{
    if (!reopen())
        return;
    byte_writer out;
    for (const std::int16_t sample : sound)
        out.le16(static_cast<std::uint16_t>(sample));
    // EPIPE means that the reader has gone; it arrives as an error because main() ignores SIGPIPE.
    if (!write_all(fd_.get(), out.view()) && errno == EPIPE)
        fd_.reset();
}

dtmf_tones::dtmf_tones()
    : generator_(dtmf_tx_init(nullptr), dtmf_tx_free),
      detector_(dtmf_rx_init(nullptr, nullptr, nullptr), dtmf_rx_free)
{
    constexpr int tone_ms = 100;
    constexpr int pause_ms = 60;
    dtmf_tx_set_timing(generator_.get(), tone_ms, pause_ms);
}

void dtmf_tones::queue(std::string_view digits)
{
    dtmf_tx_put(generator_.get(), digits.data(), static_cast<int>(digits.size()));
}

void dtmf_tones::play_over(frame& sound)
{
    dtmf_tx(generator_.get(), sound.data(), frame_samples);
}

std::string dtmf_tones::listen(const frame& sound)
{
    dtmf_rx(detector_.get(), sound.data(), frame_samples);
    // One byte more than the most digits, for dtmf_rx_get() puts a zero after the text.
    std::string digits(MAX_DTMF_DIGITS + 1, '\0');
    digits.resize(dtmf_rx_get(detector_.get(), digits.data(), MAX_DTMF_DIGITS));
    return digits;
}

} // namespace pvx::sim
