// Spoken digits on the DSP's stream device. The frames are written from the interval timer's signal
// handler, so that the voice does not stumble while the event loop is blocked; all that the handler
// needs is loaded before it starts.
#pragma once

#include "common/device.h"
#include "runtime/signals.h"

#include <map>

namespace pvx::ui {

class announcer {
public:
    /// `on_end` runs from the event loop once the last digit has been spoken.
    explicit announcer(std::function<void()> on_end);
    ~announcer() { stop(); }

    /// Speaks the text up to its first character that has no sound.
    bool start(std::string_view text);

    void stop();

    bool announcing() const { return static_cast<bool>(stream_); }

    /// In place of the timer, for a process that does nothing else: paces the frames itself, at
    /// real-time priority.
    [[noreturn]] void play_ring_process();

private:
    device stream_;
    std::map<char, std::string> sounds_;

    // Between the timer's start and its stop these belong to the signal handler.
    std::vector<byte_view> playlist_; // what is left of each digit's sound
    std::size_t position_ = 0;
    std::uint16_t frames_sent_ = 0;
    int write_error_ = 0;

    itimer pace_;

    bool load_digit(char character);
    bool itimer_dsp_play_ring();
    bool dsp_play_ring();
};

} // namespace pvx::ui
