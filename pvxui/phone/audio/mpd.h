// The client of the media player, a separate process that plays rings and music on boards with a
// DSP. It takes text commands on a named pipe and answers nothing.
#pragma once

#include "common/descriptor.h"
#include "runtime/timer.h"

namespace pvx::ui {

struct mpd {
    mpd();

    unique_fd pipe;
    timer digit_timer;
    std::string digits; // those still to be spoken
};

/// Opens the pipe, waiting for at most `patience` until the player reads it.
bool mpd_init(mpd& player, duration patience);

/// A command that the player cannot take now is logged and lost.
void mpd_write(mpd& player, std::string_view text);

void mpd_load_file(mpd& player, std::string_view path);
void mpd_play_music(mpd& player);
void mpd_load_digit(mpd& player, std::string_view path);

/// Has the digits spoken, one every 800 ms.
void mpd_play_digit(mpd& player, std::string_view text);

void mpd_stop(mpd& player);

} // namespace pvx::ui
