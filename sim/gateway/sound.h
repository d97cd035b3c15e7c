// Sound as the gateway handles it, 20 ms at a time, and the two ends where it leaves the phone.
#pragma once

#include "common/files.h"

#include <array>
#include <memory>

struct dtmf_tx_state_s;
struct dtmf_rx_state_s;

namespace pvx::sim {

constexpr int samples_per_ms = 8;
constexpr milliseconds frame_time = 20ms;
constexpr std::size_t frame_samples = samples_per_ms * frame_time.count();

using frame = std::array<std::int16_t, frame_samples>;

void mix_into(frame& sum, const frame& part);

/// G.711's two laws, by their RTP payload types.
enum class law : std::uint8_t { ulaw = 0, alaw = 8 };

std::uint8_t compress(law kind, std::int16_t sample);
std::int16_t expand(law kind, std::uint8_t code);

/// Follows whatever pipe or file lies at a path, so either can be put there at any time.
class sound_file {
public:
    sound_file(std::string_view path, int flags);

    /// Silence when a pipe has nothing; a file is played over and over.
    frame read();

    /// Lost when nobody listens.
    void write(const frame& sound);

private:
    bool reopen();

    std::string path_;
    int flags_;
    unique_fd fd_;
    ino_t inode_ = 0;
    bytes unread_;
};

/// Key tones in the voice path.
class dtmf_tones {
public:
    dtmf_tones();

    void queue(std::string_view digits);

    /// Puts the tone that is due, if any, in the place of the sound.
    void play_over(frame& sound);

    /// The digits whose tones have now been recognised.
    std::string listen(const frame& sound);

private:
    std::unique_ptr<dtmf_tx_state_s, int (*)(dtmf_tx_state_s*)> generator_;
    std::unique_ptr<dtmf_rx_state_s, int (*)(dtmf_rx_state_s*)> detector_;
};

} // namespace pvx::sim
