// The audio backend of boards without a DSP: the codec of the EP7211 processor behind /dev/audio,
// with gain, contrast and the handset switch on GPIO pins. It speaks no digits.
#pragma once

#include "phone/audio/audio.h"

namespace pvx::ui {

/// The backend, or nothing when the board has no codec.
std::unique_ptr<audio_ops> ep7211_init();

} // namespace pvx::ui
