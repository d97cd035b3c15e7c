// What the phone sounds of its own accord or on call control's word: rings, progress tones, and
// the short tones that draw attention to a status text. Also where they sound, and the mute.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// A DSP ends the mute when it changes port; the microphone and its indicator then follow.
void route_sound(pvxui& ui, audio_output output);

/// The microphone and its indicator.
void set_user_mute(pvxui& ui, bool on);
void mute_off(pvxui& ui);

/// A held call has come back to a phone at rest, and must not hear the room.
void mute_unattended_call(pvxui& ui);

/// Plays the tone from its beginning, even when it is the one that sounds.
void restart_tone(pvxui& ui, tone which);

/// Opens the audio device and ends the idle screen's tone, to make way for another sound.
void prepare_sound(pvxui& ui);

/// "rg" followed by the number of a ring, by "off", or by "cal" for a sample of the ring.
void handle_rg_info(pvxui& ui, std::string_view pattern);

/// Ends tones, ring and music, and routes the sound to where the user listens.
void stop_signals(pvxui& ui);

/// A status text has arrived: interrupts the tone that sounds for a moment.
void scri_gen_indication_tone(pvxui& ui);
void scri_tone_time_out(pvxui& ui);

/// The idle screen shows a status text: a tone on the loudspeaker.
void idle_gen_indication_tone(pvxui& ui);
void stop_idle_indication_tone(pvxui& ui);

/// Sounds a key for the user alone.
void play_key_feedback(pvxui& ui, char key);

} // namespace pvx::ui
