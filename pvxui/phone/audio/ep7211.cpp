#include "phone/audio/ep7211.h"

#include "common/console.h"
#include "common/files.h"
#include "common/syscfg.h"
#include "phone/audio/sounds.h"
#include "phone/panel/gpio.h"
#include "runtime/log.h"
#include "runtime/socket_registry.h"

#include <algorithm>

namespace pvx::ui {
namespace {

enum class request : std::uint32_t {
    play_tone = 110,
    stop_tone = 111,
    tone_mode = 117,
    enable_dtmf = 14121,
    mute = 14129,
    setfm = 14130,
    dtmf = 14134,
};

constexpr std::uint32_t switch_path_request = 24332;

constexpr std::int32_t gain_high_pin = 19;
constexpr std::int32_t gain_low_pin = 26;
constexpr std::int32_t contrast_low_pin = 17;
constexpr std::int32_t contrast_high_pin = 18;
constexpr std::int32_t port_pin = 24;

constexpr std::string_view tone_modes[] = {"CN", "HK", "US", "UK", "JP"}; // numbered from 1
constexpr auto key_time = 100ms;
constexpr std::size_t block_size = 160;

/// The sound of that name in the variant that RING_TONE chooses, or else in the plain one.
std::string load_music_file(std::string_view name)
{
    std::vector<std::string> paths{format("/usr/au/%s.au", name)};
    if (const auto variant = getsyscfg("RING_TONE"); variant && !contains(*variant, "/"))
        paths.insert(paths.begin(), format("/usr/au/%s.%s.au", name, *variant));

    for (const std::string& path : paths) {
        if (auto sound = read_file(path, max_sound_size))
            return std::move(*sound);
        dlog("load %s: %m\n", path);
    }
    logfail();
    return {};
}

class ep7211_ops final : public audio_ops {
public:
    explicit ep7211_ops(device codec) : codec_(std::move(codec)) { set_tone_mode(); }

    /// The codec has one ring for all the ring files.
    void play_music(std::string_view path) override
    {
        setfm(1);
        const std::string_view name = path.substr(path.rfind('/') + 1);
        stop_music();
        playing_ = as_bytes(name.starts_with("music") ? music_ : alarm_);
        position_ = 0;
        if (!playing_.empty())
            writable_ =
                register_sock(codec_.fd(), POLLOUT, [this](sock_flags) { pvxui_play_callback(); });
    }

    void stop_music() override { unregister_sock(writable_); }

    void play_tone(tone which) override
    {
        if (which == last_tone_)
            return;
        const auto number = static_cast<std::int32_t>(which);
        set_tone_mode();
        print("tone:%d, pre tone=%d\n", number, last_tone_ ? static_cast<int>(*last_tone_) : -1);
        last_tone_ = which;
        ask(which == tone::silence ? request::stop_tone : request::play_tone, number);
    }

    bool play_dtmf(char key) override
    {
        const auto code = dtmf_code(key);
        if (!code || key == '#' || !ask(request::dtmf, *code))
            return false;
        sleep_for(key_time);
        return ask(request::dtmf, 0);
    }

    void enable_dtmf(bool on) override { ask(request::enable_dtmf, on); }
    void mute(mute_mode mode) override { ask(request::mute, static_cast<int>(mode)); }
    void setfm(int value) override { ask(request::setfm, value); }

    void set_port(audio_port port) override
    {
        const auto number = static_cast<std::uint8_t>(port);
        if (set_pins({{port_pin, number}}) &&
            !codec_.request_put(switch_path_request, byte_writer().le32(number).view()))
            logsyserr();
    }

    void set_gain(int level) override
    {
        level = std::min(level, 3); // two pins: louder than 3 must not wrap round to 2
        set_pins({{gain_high_pin, level > 1}, {gain_low_pin, (level & 1) != 0}});
    }

    void set_contrast(int level) override
    {
        set_contrast_pins(contrast_low_pin, contrast_high_pin, level);
    }

private:
    device codec_;
    sock_registration writable_;
    std::string alarm_ = load_music_file("alarm");
    std::string music_ = load_music_file("music");
    byte_view playing_;
    std::size_t position_ = 0;
    std::optional<tone> last_tone_;

    bool ask(request what, std::int32_t value, source_place place = source_place::here())
    {
        if (codec_.request_value(static_cast<std::uint32_t>(what), value))
            return true;
        logsyserr(default_log_level, place);
        return false;
    }

    void set_tone_mode()
    {
        const auto country = getsyscfg("TONE_MODE");
        if (!country)
            return;
        const auto* found = std::ranges::find(tone_modes, *country);
        const auto index = found == std::end(tone_modes) ? 0 : found - std::begin(tone_modes);
        ask(request::tone_mode, static_cast<std::int32_t>(index) + 1);
    }

    void pvxui_play_callback()
    {
        const byte_view rest = playing_.subspan(position_);
        const ssize_t written = codec_.write(rest.first(std::min(rest.size(), block_size)));
        if (written >= 0) {
            position_ = (position_ + written) % playing_.size();
        } else if (errno != EAGAIN) {
            logsyserr();
            stop_music();
        }
    }
};

} // namespace

std::unique_ptr<audio_ops> ep7211_init()
{
    device codec = device::open("/dev/audio", O_WRONLY);
    if (!codec) {
        logsyserr();
        return nullptr;
    }
    return std::make_unique<ep7211_ops>(std::move(codec));
}

} // namespace pvx::ui
