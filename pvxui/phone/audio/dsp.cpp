#include "phone/audio/dsp.h"

#include "common/console.h"
#include "common/syscfg.h"
#include "phone/audio/sounds.h"
#include "runtime/log.h"

#include <fcntl.h>

namespace pvx::ui {

enum class dsp_ops::request : std::uint8_t {
    play_tone = 1,
    dtmf = 3,
    front_end = 4,
    gain = 5,
    mute = 7,
    voice_gain = 11,
    echo_mode = 12,
    start_up = 15,
};

namespace {

constexpr std::uint32_t write_request_base = 0x40045600;
constexpr std::uint32_t save_echo_filter = 0x8004561C;
constexpr std::uint32_t restore_echo_filter = 0x4004561C;

constexpr std::uint32_t start_up_mode = 3;
constexpr std::uint32_t dtmf_local = 0x8100;
constexpr std::uint32_t dtmf_inband = 0x8300; // without a key code it ends the last key
constexpr std::uint32_t voice_gain_enable = 0x100;
constexpr std::uint32_t speaker_echo_mode = 64;
constexpr std::uint8_t tone_complete = 0xE6;

constexpr std::size_t max_queued_keys = 128;
constexpr auto key_step_time = 100ms;
constexpr int front_end_attempts = 11;
constexpr auto front_end_retry_time = 100ms;
constexpr auto echo_canceller_start_time = 60ms;

} // namespace

std::unique_ptr<audio_ops> dsp_init(audio& owner, duration player_patience)
{
    auto backend = std::make_unique<dsp_ops>(owner);
    if (!backend->open(player_patience))
        return nullptr;
    return backend;
}

dsp_ops::dsp_ops(audio& owner)
    : dtmf_mute_timer{key_step_time, [this] { gen_first_dtmf(); }, "audio_dtmf_mute_timeout"},
      dtmf_unmute_timer{key_step_time, [this] { unmute_after_dtmf(); }, "audio_dtmf_unmute"},
      audio_(owner), announcer_([this] { stop_music(); })
{
}

bool dsp_ops::open(duration player_patience)
{
    if (!mpd_init(player_, player_patience))
        return false;
    control_ = device::open("/dev/vpdspctl", O_RDWR | O_NONBLOCK);
    if (!control_) {
        logsyserr();
        return false;
    }
    ask(request::start_up, start_up_mode);
    control_events_ =
        register_sock(control_.fd(), POLLIN, [this](sock_flags flags) { dspctl_callback(flags); });
    return true;
}

/// A failure is logged in the caller's name.
bool dsp_ops::ask(request what, std::uint32_t value, source_place place)
{
    const std::uint32_t number = write_request_base | static_cast<std::uint32_t>(what);
    if (control_.request_put(number, byte_writer().le32(value).view()))
        return true;
    logsyserr(default_log_level, place);
    return false;
}

// Music and tones

void dsp_ops::play_music(std::string_view path)
{
    announcer_.stop(); // or its end would stop the ring
    mpd_load_file(player_, path);
    mpd_play_music(player_);
}

void dsp_ops::stop_music()
{
    mpd_stop(player_);
    announcer_.stop();
    clear_dtmf_buf();
}

void dsp_ops::play_digit(std::string_view text)
{
    stop_music();
    play_tone(tone::silence);
    if (!announcer_.start(text))
        announcer_.stop();
}

void dsp_ops::play_tone(tone which)
{
    if (which == last_tone_)
        return;
    last_tone_ = audio_.current_tone = which;
    print(" play tone  %d \n ", static_cast<std::int32_t>(which));
    if (announcer_.announcing())
        stop_music();

    ask(request::play_tone, 0);
    if (which != tone::silence)
        ask(request::play_tone, static_cast<std::uint32_t>(which));
}

// Keys

bool dsp_ops::play_dtmf(char key)
{
    // A key that is never generated is never acknowledged, so it must not enter the queue.
    if (!dtmf_code(key) || dtmf_queue_.size() == max_queued_keys)
        return false;
    if (dtmf_queue_.empty() && !dsp_gen_dtmf(key))
        return false;
    dtmf_queue_ += key;
    return true;
}

void dsp_ops::clear_dtmf_buf()
{
    dtmf_queue_.clear();
    dtmf_acks_ = 0;
}

bool dsp_ops::dsp_gen_dtmf(char key)
{
    const std::uint32_t mode = audio_.inband_dtmf ? dtmf_inband : dtmf_local;
    ask(request::dtmf, dtmf_inband);
    if (!ask(request::dtmf, mode | dtmf_code(key).value_or(0)))
        return false;
    dtmf_acks_ = audio_.inband_dtmf ? 2 : 1;
    return true;
}

void dsp_ops::dspctl_callback(sock_flags flags)
{
    std::array<std::uint8_t, 128> message{};
    const ssize_t size = control_.read(message);
    if (size > 0) {
        if (message[0] == tone_complete)
            on_tone_complete(byte_reader(message).le16());
        return;
    }
    if (size < 0)
        logsyserr();
    if (flags.error) {
        unregister_sock(control_events_);
        clear_dtmf_buf();
    }
}

void dsp_ops::on_tone_complete(std::uint16_t message)
{
    dtmf_acks_ = std::max(dtmf_acks_ - 1, 0); // plain tones complete too
    dlog("got Tone Generation Complete message %04x;  ack_count = %d", message, dtmf_acks_);
    if (dtmf_queue_.empty() || dtmf_acks_ > 0)
        return;

    for (dtmf_queue_.erase(0, 1); !dtmf_queue_.empty(); dtmf_queue_.erase(0, 1)) {
        const char key = dtmf_queue_.front();
        dlog("gen next dtmf %c(%d)", key, key);
        if (dsp_gen_dtmf(key))
            return;
    }
    unmute_after_dtmf();
}

void dsp_ops::gen_first_dtmf()
{
    if (!dtmf_queue_.empty())
        dsp_gen_dtmf(dtmf_queue_.front());
}

/// The driver mutes the microphone while it plays a key.
void dsp_ops::unmute_after_dtmf()
{
    if (!audio_.user_mute)
        mute(mute_mode::off);
}

// Microphone, gains and the handset switch

void dsp_ops::mute(mute_mode mode)
{
    ask(request::mute, static_cast<std::uint32_t>(mode));
}

void dsp_ops::set_gain(int level)
{
    if (last_gain_ != std::pair(port_, level))
        dsp_set_port1(level);
}

bool dsp_ops::dsp_set_port1(int level)
{
    dlog("set gain: %d", level);
    last_gain_.reset();
    if (ask(request::gain, level))
        last_gain_ = {port_, level};
    return last_gain_.has_value();
}

void dsp_ops::set_contrast(int level)
{
    dsp_set_lcd_contrast(level);
}

/// The echo filter that was learnt on the loudspeaker is kept while the handset is in use.
void dsp_ops::set_port(audio_port port)
{
    if (port == port_)
        return;
    dlog("speaker switch: %d", port);
    port_ = port;

    if (port == audio_port::handset) {
        if (!control_.request_get(save_echo_filter, echo_filter_))
            logsyserr();
        set_echo_mode();
        set_voice_gain();
    }
    if (!switch_front_end())
        return;
    if (port == audio_port::speaker) {
        set_voice_gain();
        set_echo_mode();
        sleep_for(echo_canceller_start_time);
        print("set G.168 filter\n");
        if (!control_.request_put(restore_echo_filter, echo_filter_))
            logsyserr();
    }
    audio_.user_mute = false;
}

bool dsp_ops::dsp_set_port1(audio_port port)
{
    port_ = port;
    if (!switch_front_end())
        return false;
    if (!syscfg_flag("VPDSP_EC_DISABLE")) {
        set_echo_mode();
        set_voice_gain();
    }
    return true;
}

bool dsp_ops::switch_front_end()
{
    for (int attempt = 1; !ask(request::front_end, static_cast<std::uint32_t>(port_)); ++attempt) {
        dlog("set afe error! %m");
        if (attempt == front_end_attempts)
            return false;
        sleep_for(front_end_retry_time);
    }
    return true;
}

void dsp_ops::set_echo_mode()
{
    ask(request::echo_mode, port_ == audio_port::speaker ? speaker_echo_mode : 0);
}

void dsp_ops::set_voice_gain()
{
    const auto key = port_ == audio_port::speaker ? "VPDSP_VGC_MIC" : "VPDSP_VGC_E";
    ask(request::voice_gain, voice_gain_enable | to_unsigned(syscfg_text(key)));
}

} // namespace pvx::ui
