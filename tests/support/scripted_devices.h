// The board's devices, played in the test's own thread: DSP or codec, GPIO pins, icon device, hook
// switch and the media player's pipe. They record what the program asks of them.
//
// Make them after the temp_root, and call serve() from stepped_clock::neighbours.
#pragma once

#include "common/device_link.h"

#include <functional>
#include <ostream>
#include <vector>

namespace pvx::test {

/// An ioctl with its value, or the first word of its data. For /dev/gpio: a pin and its value.
struct device_request {
    std::uint32_t number;
    std::uint32_t value;

    bool operator==(const device_request&) const = default;
};

std::ostream& operator<<(std::ostream& out, const device_request& request);

namespace dsp_request {
constexpr std::uint32_t tone = 0x40045601, dtmf = 0x40045603, port = 0x40045604, gain = 0x40045605,
                        mute = 0x40045607, stream = 0x40045609, voice_gain = 0x4004560B,
                        echo_mode = 0x4004560C, start_up = 0x4004560F, save_filter = 0x8004561C,
                        restore_filter = 0x4004561C;
} // namespace dsp_request

namespace codec_request {
constexpr std::uint32_t tone = 110, stop_tone = 111, tone_mode = 117, enable_dtmf = 14121,
                        mute = 14129, setfm = 14130, dtmf = 14134, port = 24332;
} // namespace codec_request

namespace pin {
constexpr std::uint32_t speaker_led = 7, hold_led = 8, network_led = 9, inuse_led = 30,
                        backlight = 31;
} // namespace pin

class scripted_device {
public:
    /// What the driver puts in every byte of a buffer that it is asked to fill.
    static constexpr std::uint8_t filling = 0x5A;

    explicit scripted_device(std::string_view path);

    void serve();

    /// Gives the program something to read.
    void send(byte_view data);

    /// Removes the device and closes what is open of it.
    void unplug();

    /// How often the program has it open.
    std::size_t open_count();

    /// The requests since the last take_requests.
    std::vector<device_request> take_requests();

    /// The values of one kind of those requests, which stay to be taken.
    std::vector<std::uint32_t> values(std::uint32_t number);
    std::optional<std::uint32_t> last(std::uint32_t number);

    std::vector<bytes> take_writes();

    /// Sees each request and gives the errno value to fail it with, or 0.
    std::function<int(const device_request&)> on_request;

    /// Takes writes only as time passes, like a sound driver.
    bool paced = false;

private:
    std::string path_;
    unique_fd listener_;
    std::vector<device_link> links_;
    std::vector<device_request> requests_;
    std::vector<bytes> writes_;
    instant next_drain_{};

    void drain();
    void record(const device_link& link, device_message message);
};

/// The reading end of /tmp/mpdctl.
class scripted_player {
public:
    scripted_player();

    void serve();

    /// Stops reading, as a player that has died; the pipe stays.
    void quit() { pipe_.reset(); }
    void restart();

    /// The command lines since the last take_commands.
    std::vector<std::string> take_commands();

    /// The file that plays as music just now; empty in silence.
    std::string playing();

private:
    unique_fd pipe_;
    std::vector<std::string> commands_;
    std::string defined_;
    std::string playing_;
};

enum class sound_hardware { dsp, codec, none };

struct scripted_devices {
    /// The devices of the other kind of sound hardware are unplugged.
    explicit scripted_devices(sound_hardware sound = sound_hardware::dsp);

    void serve();

    void lift_handset() { hook.send(as_bytes("R")); }
    void put_handset_down() { hook.send(as_bytes("Q")); }

    /// The DSP's "Tone Generation Complete".
    void complete_tone() { dsp.send(bytes{0xE6, 0x00}); }

    /// Whether an active-low LED is lit, by the requests that have not been taken.
    bool lit(std::uint32_t led_pin) { return gpio.last(led_pin) == 0U; }

    scripted_device dsp{"/dev/vpdspctl"};
    scripted_device dsp_stream{"/dev/vpdsp"};
    scripted_device codec{"/dev/audio"};
    scripted_device gpio{"/dev/gpio"};
    scripted_device glcd{"/dev/glcd"};
    scripted_device hook{"/dev/hookflash"};
    scripted_player player;

    /// The keys that the DSP has generated. It completes each at once unless told not to.
    std::string dtmf_keys;
    bool completes_keys = true;
};

} // namespace pvx::test
