#include "tests/system/support/twinkle.h"

#include "common/bytes.h"
#include "common/format.h"
#include "tests/system/support/kamailio.h"

#include <cmath>
#include <fcntl.h>
#include <numbers>
#include <sys/stat.h>

namespace pvx::test {
namespace {

constexpr int voice_rate = 8000;
constexpr int voice_seconds = 30; // more than a test lasts, since the sound card reads it once

// Raw samples, since the sound card that reads them has no header to skip.
std::string tone_samples(int frequency)
{
    byte_writer out;
    for (int at = 0; at < voice_rate * voice_seconds; ++at) {
        const double phase = 2 * std::numbers::pi * frequency * at / voice_rate;
        out.le16(static_cast<std::uint16_t>(std::lround(8000 * std::sin(phase))));
    }
    return std::string(as_text(out.view()));
}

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

unique_fd make_input(const temp_root& root, std::string_view user, twinkle::hold_style hold,
                     std::uint16_t sip_port)
{
    root.write("/.twinkle/twinkle.cfg", profile(user, hold));
    root.write("/.twinkle/twinkle.sys", system_settings(sip_port));
    root.write("/asoundrc", sound_cards(root));
    root.write("/tone.raw", tone_samples(twinkle::tone_hz));
    const std::string path = root.path("/input");
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return unique_fd(::open(path.c_str(), O_RDWR | O_CLOEXEC)); // so that opening never blocks
}

arguments command_line()
{
    // Its standard input is the FIFO, which never ends while the test holds it open.
    return {"sh", "-c", R"(exec "$0" <input)", "twinkle-console"};
}

} // namespace

twinkle::twinkle(std::string_view user, hold_style hold, std::uint16_t sip_port)
    : input_(make_input(root_, user, hold, sip_port)),
      process_(
          root_, command_line(),
          {format("HOME=%s", root_.path()), format("ALSA_CONFIG_PATH=%s", root_.path("/asoundrc"))})
{
    EXPECT_TRUE(await_output("registration succeeded")) << "twinkle did not register";
}

void twinkle::command(std::string_view line)
{
    EXPECT_TRUE(write_all(input_.get(), as_bytes(format("%s\n", line)))) << line;
}

::testing::AssertionResult twinkle::await_output(std::string_view part)
{
    std::size_t at = std::string::npos;
    if (wait_until(
            [&] { return (at = process_.output().find(part, awaited_)) != std::string::npos; })) {
        awaited_ = at + part.size();
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "twinkle did not print \"" << part << "\" after\n"
                                         << process_.output().substr(awaited_);
}

} // namespace pvx::test
