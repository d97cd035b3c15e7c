#include "phone/audio/mpd.h"

#include "common/files.h"
#include "phone/audio/sounds.h"
#include "runtime/log.h"

namespace pvx::ui {
namespace {

constexpr std::string_view pipe_path = "/tmp/mpdctl";
constexpr auto retry_interval = 50ms;
constexpr auto digit_interval = 800ms;
constexpr std::size_t max_digits = 127;

bool open_pipe(mpd& player)
{
    player.pipe = open_file(pipe_path, O_WRONLY | O_NONBLOCK);
    return static_cast<bool>(player.pipe);
}

void play_timeout(mpd& player)
{
    mpd_write(player, "stop\n");
    if (player.digits.empty())
        return;
    if (const auto path = digit_file(player.digits.front())) {
        mpd_load_digit(player, *path);
        mpd_write(player, "play digit\n");
    }
    player.digits.erase(0, 1);
    start_timer(player.digit_timer);
}

} // namespace

mpd::mpd()
    : digit_timer(
          digit_interval, [this] { play_timeout(*this); }, "play_timeout")
{
}

bool mpd_init(mpd& player, duration patience)
{
    const instant deadline = monotonic_now() + patience;
    while (!open_pipe(player)) {
        const bool no_reader_yet = errno == ENXIO;
        if (!no_reader_yet || monotonic_now() + retry_interval > deadline) {
            logsyserr();
            return false;
        }
        sleep_for(retry_interval);
    }
    return true;
}

void mpd_write(mpd& player, std::string_view text)
{
    const auto send = [&] { return write_all(player.pipe.get(), as_bytes(text)); };
    // A player that was restarted may have made its pipe anew.
    if (!send() && !(open_pipe(player) && send()))
        logsyserr();
}

void mpd_load_file(mpd& player, std::string_view path)
{
    mpd_write(player, format("define music -loop 1 -A %s\n", path));
}

void mpd_play_music(mpd& player)
{
    mpd_write(player, "stop\n");
    mpd_write(player, "play music\n");
}

void mpd_load_digit(mpd& player, std::string_view path)
{
    dlog("file: %s", path);
    mpd_write(player, format("define digit -A %s\n", path));
}

void mpd_play_digit(mpd& player, std::string_view text)
{
    player.digits = text.substr(0, max_digits);
    start_timer(player.digit_timer);
}

void mpd_stop(mpd& player)
{
    stop_timer(player.digit_timer);
    player.digits.clear();
    mpd_write(player, "stop\n");
}

} // namespace pvx::ui
