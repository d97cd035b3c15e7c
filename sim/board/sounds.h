// The sound files of the board. In place of a voice or a melody each holds one key tone, by which
// the devices can tell what they are being played.
#pragma once

#include "sim/gateway/sound.h"

namespace pvx::sim {

/// Writes those that are missing beneath /usr/au.
void install_sounds();

class sound_recogniser {
public:
    /// Takes µ-law samples. Gives "0" to "9", ".", "alarm" or "music" when that sound has begun.
    std::string listen(byte_view sound);

private:
    dtmf_tones detector_;
    frame gathered_{};
    std::size_t count_ = 0;
};

} // namespace pvx::sim
