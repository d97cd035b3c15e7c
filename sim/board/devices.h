// The board's devices and its media player. They keep what pvxui tells them, to be looked at.
#pragma once

#include "common/device_link.h"
#include "sim/base/control.h"
#include "sim/board/sounds.h"

namespace pvx::sim {

enum class audio_chip { dsp, codec };

/// Calls the action with each line that is written into a named pipe of the board.
unique_fd serve_pipe(event_loop& loop, std::string_view path,
                     std::function<void(std::string_view)> on_line);

class devices {
public:
    devices(event_loop& loop, audio_chip chip);
    devices(const devices&) = delete;

    void set_hook(bool lifted);
    void describe(report& out) const;

    /// As after a power cycle.
    void reset();

private:
    using driver = void (devices::*)(const device_message&);

    struct opened_device {
        device_link link;
        driver drive;
    };

    void plug_in(std::string_view path, driver drive);
    void watch(std::list<opened_device>::iterator device);
    void serve(std::list<opened_device>::iterator device);
    void send(driver to, std::string_view message) const;

    void drive_hook(const device_message&) {}
    void drive_gpio(const device_message& message);
    void drive_icons(const device_message& message);
    void drive_dsp(const device_message& message);
    void drive_dsp_stream(const device_message& message);
    void drive_codec(const device_message& message);
    void drive_player(std::string_view line);

    void sound_key(std::uint32_t code, bool in_voice_path);
    void set_mute(bool muted);

    struct settings {
        std::map<std::uint32_t, std::uint8_t> pins;
        int icon_group = 0;
        std::array<std::uint8_t, 4> icons{}; // two bytes for each group
        int contrast = 0;
        std::uint32_t tone = 0;
        bool loudspeaker = false;
        bool muted = false;
        std::uint32_t gain = 0;
        std::string keys;      // whose tones were played
        std::string announced; // by the latest announcement
        std::map<std::string, std::string, std::less<>> defined_sounds;
        std::string playing;
        instant playing_until = instant::max();
    };

    event_loop& loop_;
    std::vector<unique_fd> listeners_;
    std::list<opened_device> opened_;
    sound_recogniser recogniser_;
    bool lifted_ = false;
    settings now_;
};

} // namespace pvx::sim
