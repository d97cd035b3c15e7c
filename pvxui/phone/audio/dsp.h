// The audio backend of boards with a voice DSP: tones, keys, gains and the handset switch through
// /dev/vpdspctl, spoken digits through the announcer, rings and music through the media player.
#pragma once

#include "phone/audio/announcer.h"
#include "phone/audio/audio.h"
#include "phone/audio/mpd.h"

namespace pvx::ui {

class dsp_ops final : public audio_ops {
public:
    explicit dsp_ops(audio& owner);

    bool open(duration player_patience);

    void play_music(std::string_view path) override;
    void stop_music() override;
    void play_digit(std::string_view text) override;
    void play_tone(tone which) override;
    bool play_dtmf(char key) override;
    void clear_dtmf_buf() override;
    void mute(mute_mode mode) override;
    void set_port(audio_port port) override;
    void set_gain(int level) override;
    void set_contrast(int level) override;

    /// The plain switch of older drivers, which keep no echo filter across it.
    bool dsp_set_port1(audio_port port);

    /// The gain for such a driver, sent whether or not it has changed.
    bool dsp_set_port1(int level);

    // For a driver that does not report the end of a key: one plays the first key that waits, and
    // the other opens the microphone again.
    timer dtmf_mute_timer;
    timer dtmf_unmute_timer;

private:
    audio& audio_;
    mpd player_;
    announcer announcer_;
    device control_;
    sock_registration control_events_;

    std::string dtmf_queue_; // the head is being generated
    int dtmf_acks_ = 0;      // tone-complete messages still expected for the head

    std::optional<tone> last_tone_;
    std::optional<std::pair<audio_port, int>> last_gain_;
    audio_port port_ = audio_port::handset;
    std::array<std::uint8_t, 1024> echo_filter_{};

    enum class request : std::uint8_t;
    bool ask(request what, std::uint32_t value, source_place place = source_place::here());

    bool dsp_gen_dtmf(char key);
    void dspctl_callback(sock_flags flags);
    void on_tone_complete(std::uint16_t message);
    void gen_first_dtmf();
    void unmute_after_dtmf();
    bool switch_front_end();
    void set_echo_mode();
    void set_voice_gain();
};

/// The backend, or nothing when the board has no DSP or no media player.
std::unique_ptr<audio_ops> dsp_init(audio& owner, duration player_patience);

} // namespace pvx::ui
