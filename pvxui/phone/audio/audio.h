// The sound of the phone: tones, rings, key beeps and spoken digits, and whether they come from the
// handset or the loudspeaker. A board makes them with a voice DSP or with a plain codec.
//
// The object always exists. Until open_audio has found a device, every request does nothing.
#pragma once

#include "phone/panel/icons.h"

#include <memory>

namespace pvx::ui {

/// The driver's tone numbers. Call control may ask for others.
enum class tone : std::uint32_t { silence = 0, dial = 1, ring_back = 2, busy = 3, indication = 5 };

/// The tone with bit 31 set, which the driver is passed as it is.
constexpr tone flagged(tone plain)
{
    return tone{static_cast<std::uint32_t>(plain) | 0x8000'0000U};
}

enum class audio_port { handset = 0, speaker = 1 };
enum class audio_output { handset, speaker, ring };
enum class mute_mode { off = 0, microphone = 1, ringer = 2 };

constexpr int max_volume = 5;
constexpr int default_volume = 3;

/// What a backend can do. The base class is the board without sound.
class audio_ops {
public:
    virtual ~audio_ops() = default;

    /// Plays a ring or music file until it is stopped.
    virtual void play_music(std::string_view /*path*/) {}
    virtual void stop_music() {}

    /// Speaks the digits and dots of the text.
    virtual void play_digit(std::string_view /*text*/) {}

    virtual void play_tone(tone /*which*/) {}

    /// False when the key is refused.
    virtual bool play_dtmf(char /*key*/) { return false; }

    /// Forgets the keys that wait to be played.
    virtual void clear_dtmf_buf() {}

    virtual void enable_dtmf(bool /*on*/) {}
    virtual void mute(mute_mode /*mode*/) {}
    virtual void setfm(int /*value*/) {}

    virtual void set_port(audio_port /*port*/) {}
    virtual void set_gain(int /*level*/) {}
    virtual void set_contrast(int /*level*/) {}
};

/// Requests go through the arrow: `au->play_tone(tone::busy)`.
struct audio {
    audio(const board& kind, icon_panel& icon_row) : hardware(kind), icons(icon_row) {}
    audio(const audio&) = delete;

    audio_ops* operator->() const { return ops.get(); }

    board hardware;
    icon_panel& icons;

    bool ready = false;      // open_audio has run, whatever it found, and the levels are loaded
    bool has_device = false; // it found a DSP or a codec

    int handset_level = default_volume;
    int speaker_level = default_volume;
    int ring_level = 1;
    int gray = 0; // the display's contrast

    bool user_mute = false;            // the mute key; the end of a DTMF digit does not undo it
    bool ringing = false;              // while a ring plays, the output stays where it is
    bool inband_dtmf = false;          // keys are also sent into the voice path
    tone current_tone = tone::silence; // the last one given to the DSP

    std::unique_ptr<audio_ops> ops = std::make_unique<audio_ops>();
};

/// Looks for a device until one is found, the DSP first. Cheap enough to call before every use.
bool open_audio(audio& au);

/// Routes the sound, with the stored volume and the icon of that output.
void pvxui_set_output(audio& au, audio_output output);

/// Sets the gain to the stored volume of the output.
void setvolume(audio& au, audio_output output);

/// Loads the stored levels and shows them.
void get_settings(audio& au);

/// Saves the four levels.
void save_levels(const audio& au);

/// The contrast pins of the DSP board, for use before there is a backend.
bool dsp_set_lcd_contrast(int level);

} // namespace pvx::ui
