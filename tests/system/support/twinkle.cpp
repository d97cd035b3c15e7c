#include "tests/system/support/twinkle.h"

#include "common/format.h"
#include "tests/system/support/kamailio.h"
#include "tests/system/support/softphone_console.h"

namespace pvx::test {
namespace {

constexpr int voice_rate = 8000;
constexpr int voice_seconds = 30; // more than a test lasts, since the sound card reads it once

// ALSA's sound cards from files, in place of the machine's: its microphone reads the tone, its
// speaker writes a WAV file, its ringer is mute. They run at the rate of the telephone's voice.
std::string sound_cards(const temp_root& root)
{
    return format(
        "pcm.!default { type asym playback.pcm \"heard\" capture.pcm \"tone\" }\n"
        "pcm.quiet { type null }\n"
        "pcm.heard { type plug slave { pcm { type file slave.pcm { type null }\n"
        "    file \"%s/heard.wav\" format \"wav\" } format S16_LE rate %d channels 1 } }\n"
        "pcm.tone { type plug slave { pcm { type file slave.pcm { type null }\n"
        "    file \"/dev/null\" infile \"%s/tone.raw\" format \"raw\" }\n"
        "    format S16_LE rate %d channels 1 } }\n",
        root.path(), voice_rate, root.path(), voice_rate);
}

// Its voice-activity detection and its noise reduction would leave next to nothing of a steady
// tone. Asked to transfer, it would wait for its user's consent.
std::string profile(std::string_view user, twinkle::hold_style hold)
{
    return format("user_name=%s\nuser_domain=127.0.0.1\nuser_display=Twk%s\n"
                  "auth_realm=\nauth_name=%s\nauth_pass=%s\n"
                  "registrar=%s\nregister_at_startup=yes\nregistration_time=600\n"
                  "codecs=g711u,g711a\n"
                  "speex_dsp_vad=no\nspeex_dsp_nrd=no\nspeex_dsp_agc=no\nspeex_dsp_aec=no\n"
                  "ask_user_to_refer=no\nhold_variant=%s\n",
                  user, user, user, kamailio::password, kamailio::address,
                  hold == twinkle::hold_style::rfc3264 ? "rfc3264" : "rfc2543");
}

std::string system_settings(std::uint16_t sip_port)
{
    return format("dev_ringtone=alsa:quiet\ndev_speaker=alsa:default\ndev_mic=alsa:default\n"
                  "validate_audio_dev=no\nsip_port=%d\nrtp_port=%d\nlog_show_sip=yes\n",
                  sip_port, sip_port + 2000);
}

arguments configure(const temp_root& root, std::string_view user, twinkle::hold_style hold,
                    std::uint16_t sip_port)
{
    root.write("/.twinkle/twinkle.cfg", profile(user, hold));
    root.write("/.twinkle/twinkle.sys", system_settings(sip_port));
    root.write("/asoundrc", sound_cards(root));
    root.write("/tone.raw", tone_samples(twinkle::tone_hz, voice_seconds)); // ALSA reads no header
    return {"twinkle-console"};
}

} // namespace

twinkle::twinkle(std::string_view user, hold_style hold, std::uint16_t sip_port)
    : console_(
          root_, configure(root_, user, hold, sip_port),
          {format("HOME=%s", root_.path()), format("ALSA_CONFIG_PATH=%s", root_.path("/asoundrc"))},
          "twinkle", "Twinkle> ")
{
    EXPECT_TRUE(await_output("registration succeeded"));
}

twinkle::~twinkle()
{
    show_on_failure("twinkle's log", root_.read("/.twinkle/twinkle.log").value_or(""));
}

void twinkle::command(std::string_view line)
{
    console_.command(line);
}

::testing::AssertionResult twinkle::await_output(std::string_view part)
{
    return console_.await_output(part);
}

} // namespace pvx::test
